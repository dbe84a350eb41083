#include "tools/lib/waypoint_file.h"

#include <cmath>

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

bool WaypointFile::Decode(std::string_view data, WaypointFile& out) {
    out.paths.clear();
    if (data.size() < 7 || data.substr(0, 7) != std::string_view("WPFV10\0", 7)) return false;
    ByteReader r(data.substr(7));
    int32_t count = r.I32();
    if (r.Truncated() || count > MAX_PATHS) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = r.I32();
        if (n < 0 || n > MAX_POINTS) return false;
        WaypointPathData p;
        for (int32_t k = 0; k < n; ++k) p.points.push_back(r.Vec3());
        p.flags[0] = r.U8();
        p.flags[1] = r.U8();
        if (r.Truncated()) return false;
        out.paths.push_back(std::move(p));
    }
    return true;
}

float WaypointDistance(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy * dy * dy + dz * dz);
}

std::vector<std::array<std::vector<WaypointLink>, 2>> LinkWaypoints(const WaypointFile& file) {
    size_t n = file.paths.size();
    std::vector<std::array<std::vector<WaypointLink>, 2>> links(n);
    auto endPoint = [&](size_t path, int end) {
        const auto& pts = file.paths[path].points;
        return end == 0 ? pts.front() : pts.back();
    };
    for (size_t i = 0; i < n; ++i) {
        if (file.paths[i].points.empty()) continue;
        for (size_t j = 0; j < n; ++j) {
            if (i == j || file.paths[j].points.empty()) continue;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    if (WaypointDistance(endPoint(i, a), endPoint(j, b)) <= WaypointFile::LINK_DISTANCE &&
                        links[i][a].size() < 64)
                        links[i][a].push_back({static_cast<int>(j), b});
        }
    }
    return links;
}

}  // namespace content
