#include "screenshot_overlay.h"
