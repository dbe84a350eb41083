/*
 * Writes the fields in their fixed order: 18 vectors of 12 bytes and four 4-byte words make the
 * 232 bytes.
 */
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

}  // namespace content
