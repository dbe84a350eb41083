#include "tools/content/content_job.h"
namespace content {

void AddPictureJobs(std::vector<ContentJob>&) {}
void AddTextureJobs(std::vector<ContentJob>&) {}
void AddModelJobs(std::vector<ContentJob>&) {}
void AddLevelJobs(std::vector<ContentJob>&) {}
void AddLauncherJobs(std::vector<ContentJob>&) {}
}
