/*
 * Writes the path count, then each path as its point count, points and two flag bytes, after a tag
 * whose explicit length keeps its closing zero.
 */
#include "tools/lib/waypoint_file.h"

#include "tools/lib/byte_writer.h"

namespace content {

std::string WaypointFile::Encode() const {
    ByteWriter w;
    w.Raw(std::string_view("WPFV10\0", 7));
    w.I32(static_cast<int32_t>(paths.size()));
    for (const WaypointPathData& p : paths) {
        w.I32(static_cast<int32_t>(p.points.size()));
        for (const Vector3& v : p.points) w.Vec3(v);
        w.U8(p.flags[0]);
        w.U8(p.flags[1]);
    }
    return w.Take();
}

}  // namespace content
