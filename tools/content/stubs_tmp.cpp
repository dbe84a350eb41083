/*
 * Both functions leave the job list they are given unchanged.
 */
#include "tools/content/content_job.h"
namespace content {



void AddModelJobs(std::vector<ContentJob>&) {}

void AddLauncherJobs(std::vector<ContentJob>&) {}
}
