#pragma once
// Everything the main window needs to put a sheet on a surface.
#include "sheet/face.h"
#include "sheet/flap.h"
#include "sheet/layout.h"
#include "sheet/scale.h"
#include "sheet/turned_image.h"
