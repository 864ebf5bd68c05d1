#include "screenshot_capture.h"
