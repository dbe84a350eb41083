// A content model as a 3DS file, written with the project's 3DS writer.
#pragma once
#include <string>

#include "tools/lib/content_model.h"

struct Model3ds;

namespace content {

Model3ds ToModel3ds(const ContentModel& model);
std::string EncodeContentModel(const ContentModel& model);

}  // namespace content
