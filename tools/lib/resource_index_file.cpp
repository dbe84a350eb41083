/*
 * Writes the index as a flat run of tagged records: levels, then models, then an end tag. No
 * counts are stored, so the tags alone tell a reader what follows and where to stop.
 */
#include "tools/lib/resource_index_file.h"

#include "tools/lib/byte_writer.h"

namespace content {

std::string ResourceIndexFile::Encode() const {
    ByteWriter w;
    for (const ResourceLevel& l : levels) {
        w.Text("LEVELHEADER", TAG_SIZE);
        w.Text(l.levelFolder, FIELD_SIZE);
        w.Text(l.textureFolder, FIELD_SIZE);
        w.Text(l.spare1, FIELD_SIZE);
        w.Text(l.spare2, FIELD_SIZE);
    }
    for (const ResourceModel& m : models) {
        w.Text("MODELHEADER", TAG_SIZE);
        w.Text(m.folder, FIELD_SIZE);
        w.Text(m.gender, FIELD_SIZE);
    }
    w.Text("RESOURCEEOF", TAG_SIZE);
    return w.Take();
}

}  // namespace content
