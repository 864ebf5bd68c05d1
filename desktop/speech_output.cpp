#include "speech_output.h"
