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

ResourceIndexFile ResourceIndexFile::Decode(std::string_view data, bool* sawEnd) {
    ResourceIndexFile index;
    if (sawEnd) *sawEnd = false;
    ByteReader r(data);
    while (r.Remaining() >= TAG_SIZE) {
        std::string tag = r.Text(TAG_SIZE);
        if (tag == "LEVELHEADER") {
            if (r.Remaining() < LEVEL_RECORD) break;
            ResourceLevel l;
            l.levelFolder = r.Text(FIELD_SIZE);
            l.textureFolder = r.Text(FIELD_SIZE);
            l.spare1 = r.Text(FIELD_SIZE);
            l.spare2 = r.Text(FIELD_SIZE);
            index.levels.push_back(l);
        } else if (tag == "MODELHEADER") {
            if (r.Remaining() < MODEL_RECORD) break;
            ResourceModel m;
            m.folder = r.Text(FIELD_SIZE);
            m.gender = r.Text(FIELD_SIZE);
            index.models.push_back(m);
        } else if (tag == "RESOURCEEOF") {
            if (sawEnd) *sawEnd = true;
            break;
        }
    }
    return index;
}

}  // namespace content
