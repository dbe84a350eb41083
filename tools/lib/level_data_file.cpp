#include "tools/lib/level_data_file.h"

#include "tools/lib/byte_writer.h"

namespace content {

namespace {
void Put(ByteWriter& w, const Vector3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}
Vector3 Get(ByteReader& r) {
    Vector3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}
}  // namespace

std::string LevelDataFile::Encode() const {
    ByteWriter w;
    for (const Vector3& v : teamSpawns) Put(w, v);
    for (const Vector3& v : ffaSpawns) Put(w, v);
    Put(w, blueBase);
    Put(w, redBase);
    for (int32_t word : levelWords) w.I32(word);
    return w.Take();
}

bool LevelDataFile::Decode(std::string_view data, LevelDataFile& out) {
    if (data.size() != SIZE) return false;
    ByteReader r(data);
    for (Vector3& v : out.teamSpawns) v = Get(r);
    for (Vector3& v : out.ffaSpawns) v = Get(r);
    out.blueBase = Get(r);
    out.redBase = Get(r);
    for (int32_t& word : out.levelWords) word = r.I32();
    return true;
}

}  // namespace content
