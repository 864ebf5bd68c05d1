#include "floating_result.h"
