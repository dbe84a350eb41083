#include "tools/lib/level_data_file.h"

#include "tools/lib/byte_writer.h"

namespace content {

std::string LevelDataFile::Encode() const {
    ByteWriter w;
    for (const Vector3& v : teamSpawns) w.Vec3(v);
    for (const Vector3& v : ffaSpawns) w.Vec3(v);
    w.Vec3(blueBase);
    w.Vec3(redBase);
    for (int32_t word : levelWords) w.I32(word);
    return w.Take();
}

bool LevelDataFile::Decode(std::string_view data, LevelDataFile& out) {
    if (data.size() != SIZE) return false;
    ByteReader r(data);
    for (Vector3& v : out.teamSpawns) v = r.Vec3();
    for (Vector3& v : out.ffaSpawns) v = r.Vec3();
    out.blueBase = r.Vec3();
    out.redBase = r.Vec3();
    for (int32_t& word : out.levelWords) word = r.I32();
    return true;
}

}  // namespace content
