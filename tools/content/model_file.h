// A content model as a 3DS file, in the conventions the engine's 3DS reader undoes.
#pragma once
#include <string>

#include "tools/lib/content_model.h"

namespace content {

std::string EncodeModel3ds(const ContentModel& model);

}  // namespace content
