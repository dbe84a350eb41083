#include "tools/content/level_design.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace content {

LevelDesign::LevelDesign(float halfSize, std::function<float(float, float)> ground)
    : ground(std::move(ground)), halfSize(halfSize) {}

int LevelDesign::Material(const std::string& texture, bool twoSided) {
    std::string name = texture.substr(0, texture.find('.'));
    if (twoSided) name += "2";
    int i = model.MaterialIndex(name);
    if (i >= 0) return i;
    ModelMaterial m;
    m.name = name;
    m.texture = texture;
    m.twoSided = twoSided;
    model.materials.push_back(m);
    return static_cast<int>(model.materials.size()) - 1;
}

ModelMesh& LevelDesign::NewMesh(const std::string& name) {
    model.meshes.push_back({});
    model.meshes.back().name = name;
    return model.meshes.back();
}

void LevelDesign::Light(const Vector3& position, const Vector3& colour, float range) {
    ModelLight l;
    l.name = "Omni" + std::to_string(model.lights.size() + 1);
    l.position = position;
    l.colour = colour;
    l.innerRange = range * 0.4f;
    l.outerRange = range;
    l.intensity = 1.0f;
    model.lights.push_back(l);
}

void LevelDesign::BlockBox(float x0, float z0, float x1, float z1, float bottom, float top) {
    Obstacle o;
    o.cx = (x0 + x1) / 2;
    o.cz = (z0 + z1) / 2;
    o.halfX = std::fabs(x1 - x0) / 2;
    o.halfZ = std::fabs(z1 - z0) / 2;
    o.bottom = bottom;
    o.top = top;
    obstacles.push_back(o);
}

void LevelDesign::BlockCircle(float x, float z, float radius, float bottom, float top) {
    Obstacle o;
    o.cx = x;
    o.cz = z;
    o.halfX = radius;
    o.round = true;
    o.bottom = bottom;
    o.top = top;
    obstacles.push_back(o);
}

bool LevelDesign::Clear(float x, float z, float margin) const {
    if (std::fabs(x) > halfSize - margin || std::fabs(z) > halfSize - margin) return false;
    float floor = ground(x, z);
    for (const Obstacle& o : obstacles) {
        // Only what stands within a walker's height blocks the way.
        if (o.top < floor + 2 || o.bottom > floor + PLAYER_HEIGHT + 10) continue;
        float dx = x - o.cx, dz = z - o.cz;
        if (o.round) {
            if (std::hypot(dx, dz) < o.halfX + margin) return false;
            continue;
        }
        float ca = std::cos(-o.angle), sa = std::sin(-o.angle);
        float lx = dx * ca - dz * sa, lz = dx * sa + dz * ca;
        float qx = std::max(std::fabs(lx) - o.halfX, 0.0f), qz = std::max(std::fabs(lz) - o.halfZ, 0.0f);
        if (std::hypot(qx, qz) < margin) return false;
    }
    return true;
}

bool LevelDesign::SegmentClear(float x0, float z0, float x1, float z1, float margin) const {
    float len = std::hypot(x1 - x0, z1 - z0);
    int steps = std::max(1, static_cast<int>(len / 8));
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        if (!Clear(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, margin)) return false;
    }
    return true;
}

int LevelDesign::Node(float x, float z, float floorY) {
    nodes.push_back(V(x, floorY, z));
    return static_cast<int>(nodes.size()) - 1;
}

void LevelDesign::PlanGrid(float spacing, float margin) {
    int n = static_cast<int>((2 * halfSize - 2 * margin) / spacing);
    float start = -(n * spacing) / 2;
    std::map<std::pair<int, int>, int> at;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = start + i * spacing, z = start + j * spacing;
            // Nudge a blocked grid point to clear ground nearby.
            bool placed = false;
            for (float r = 0; r <= spacing * 0.35f && !placed; r += 10)
                for (int k = 0; k < 8 && !placed; ++k) {
                    float a = k * 0.785398f;
                    float px = x + r * std::cos(a), pz = z + r * std::sin(a);
                    if (Clear(px, pz, margin)) {
                        at[{i, j}] = Node(px, pz, ground(px, pz));
                        placed = true;
                    }
                    if (r == 0) break;
                }
        }
    for (auto& [key, index] : at) {
        for (auto [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
            auto it = at.find({key.first + di, key.second + dj});
            if (it == at.end()) continue;
            const Vector3& a = nodes[index];
            const Vector3& b = nodes[it->second];
            if (SegmentClear(a.x, a.z, b.x, b.z, margin * 0.8f)) Edge(index, it->second);
        }
    }
}

int LevelDesign::NearestNode(float x, float z) const {
    int best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < nodes.size(); ++i) {
        float d = std::hypot(nodes[i].x - x, nodes[i].z - z);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

namespace {

// The two ways between the bases keep apart: a node within LANE_WIDTH of the other way costs
// up to 1 + LANE_PENALTY times the length walked into it, except within LANE_FREE of a base,
// where every way meets.
constexpr float LANE_WIDTH = 500.0f, LANE_PENALTY = 10.0f, LANE_FREE = 250.0f;

// The floor at (x, z) nearest below `around` + 30: the top of whatever up-facing surface is
// there.
bool FloorAt(const TriangleSoup& soup, float x, float z, float around, float& y) {
    SoupHit hit;
    if (!soup.Cast(V(x, around + 30, z), V(0, -1, 0), 200, hit) || hit.normal.y < 0.5f) return false;
    y = hit.point.y;
    return true;
}

}  // namespace

void LevelDesign::Finish(LevelDataFile& data, WaypointFile& waypoints) {
    TriangleSoup soup(model);
    // A node on each base, joined to the nearest grid node: a bot takes a flag only within
    // 35 units of it, and the grid alone passes the bases farther off than that.
    for (const Vector3* base : {&blueBase, &redBase}) {
        int nearest = NearestNode(base->x, base->z);
        Edge(Node(base->x, base->z, base->y), nearest);
    }
    // Settle every node on the real floor.
    for (Vector3& n : nodes) {
        float y;
        if (!FloorAt(soup, n.x, n.z, n.y, y)) throw std::runtime_error("no floor under a waypoint node");
        n.y = y;
    }
    for (Vector3* base : {&blueBase, &redBase}) {
        float y;
        if (!FloorAt(soup, base->x, base->z, base->y, y)) throw std::runtime_error("no floor under a base");
        base->y = y;
    }

    // Keep the part of the graph that holds the blue base's node; drop the rest.
    std::set<std::pair<int, int>> unique;
    for (auto [a, b] : edges)
        if (a != b) unique.insert({std::min(a, b), std::max(a, b)});
    std::vector<std::vector<int>> adjacent(nodes.size());
    for (auto [a, b] : unique) {
        adjacent[a].push_back(b);
        adjacent[b].push_back(a);
    }
    std::vector<int> component(nodes.size(), -1);
    int start = NearestNode(blueBase.x, blueBase.z);
    std::vector<int> stack = {start};
    component[start] = 0;
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        for (int m : adjacent[n])
            if (component[m] < 0) {
                component[m] = 0;
                stack.push_back(m);
            }
    }
    int redNode = NearestNode(redBase.x, redBase.z);
    if (component[redNode] != 0) throw std::runtime_error("the bases are not joined by the waypoint graph");

    // The bots choose, at the end of a path, the linked path whose far end lies nearest their
    // goal (the first of equal ones), and that nearness weighs height far above distance, so
    // on a grid a small dip in the floor draws them off their way. Every path therefore
    // begins and ends on a base: two ways run from base to base, and the others go out from
    // a base along the shortest ways and come back the same way. At a base the only far ends
    // are the two bases, so a bot bound for the other base takes the first way between them
    // (the out way); one that took a flag there came by the out way and so goes home by the
    // other (the home way), which keeps off the out way and so off the attackers walking it.
    // A bot bound for its own base walks the rounds about it.
    // A new bot, though, is put on the path end nearest to it and makes its first choice at
    // random, goal or none. Each base therefore also gets a path of a single point on it,
    // listed before every other path, so that a bot rising at its team's spawn points is put
    // on its own base's one and makes that first choice at home: every link there leads out
    // by a way or round one of its own base's rounds and home again. Put on a way instead, it
    // made the choice at the enemy base, where a bot that had just taken the flag was nearly
    // always sent round one of the enemy's rounds with it before it turned for home.
    // Shortest ways from `from` over the graph where a node costs `weight` times the length
    // walked into it: the cost of reaching each node and the node it is reached from.
    auto search = [&](int from, const std::function<float(int)>& weight, std::vector<float>& cost,
                      std::vector<int>& via) {
        cost.assign(nodes.size(), 1e30f);
        via.assign(nodes.size(), -1);
        std::set<std::pair<float, int>> open = {{0.0f, from}};
        cost[from] = 0;
        while (!open.empty()) {
            auto [d, n] = *open.begin();
            open.erase(open.begin());
            for (int m : adjacent[n]) {
                float through = d + Length(nodes[m] - nodes[n]) * weight(m);
                if (through >= cost[m]) continue;
                open.erase({cost[m], m});
                cost[m] = through;
                via[m] = n;
                open.insert({through, m});
            }
        }
    };
    auto byLength = [](int) { return 1.0f; };
    std::vector<std::vector<float>> distance(2);
    std::vector<std::vector<int>> parent(2);
    const int baseNodes[2] = {start, redNode};
    for (int side = 0; side < 2; ++side) search(baseNodes[side], byLength, distance[side], parent[side]);
    auto pointCount = [&](const std::vector<int>& chain) {
        size_t count = 1;
        for (size_t k = 0; k + 1 < chain.size(); ++k) {
            const Vector3 &pa = nodes[chain[k]], &pb = nodes[chain[k + 1]];
            count += std::max<size_t>(1, static_cast<size_t>(std::ceil(std::hypot(pb.x - pa.x, pb.z - pa.z) / 150.0f)));
        }
        return count;
    };
    // The cheapest way from the blue base to the red one.
    auto shortestWay = [&](const std::function<float(int)>& weight) {
        std::vector<float> cost;
        std::vector<int> via;
        search(start, weight, cost, via);
        std::vector<int> way;
        for (int n = redNode; n >= 0; n = via[n]) way.push_back(n);
        std::reverse(way.begin(), way.end());
        return way;
    };
    // How far each node lies from a way, on the ground.
    auto offWay = [&](const std::vector<int>& way) {
        std::vector<float> off(nodes.size(), 1e30f);
        for (size_t n = 0; n < nodes.size(); ++n)
            for (int w : way) off[n] = std::min(off[n], std::hypot(nodes[n].x - nodes[w].x, nodes[n].z - nodes[w].z));
        return off;
    };
    // Nodes near another way cost more, except about the bases, where every way meets.
    auto keptOff = [&](const std::vector<int>& way) {
        std::vector<float> off = offWay(way);
        return [&, off](int n) {
            float nearBase = std::min(std::hypot(nodes[n].x - blueBase.x, nodes[n].z - blueBase.z),
                                      std::hypot(nodes[n].x - redBase.x, nodes[n].z - redBase.z));
            if (nearBase < LANE_FREE) return 1.0f;
            return 1.0f + LANE_PENALTY * std::max(0.0f, 1.0f - off[n] / LANE_WIDTH);
        };
    };
    const std::vector<int> shortest = shortestWay(byLength);
    std::vector<int> homeWay = shortestWay(keptOff(shortest));
    std::vector<int> outWay = shortestWay(keptOff(homeWay));
    if (pointCount(outWay) > static_cast<size_t>(WaypointFile::MAX_POINTS)) outWay = shortest;
    std::vector<std::vector<int>> chains = {{start}, {redNode}, outWay};
    if (homeWay != outWay && pointCount(homeWay) <= static_cast<size_t>(WaypointFile::MAX_POINTS))
        chains.push_back(homeWay);
    std::vector<float> offHome = offWay(homeWay);
    // Both ends of every round lie on the base, so each links twice there, besides the two
    // ways and both ends of the base's one-point path; this many keep every link within what
    // a path end holds.
    constexpr size_t ROUNDS_PER_BASE = (WaypointFile::MAX_PATHS / 2 - 4) / 2;
    for (int side = 0; side < 2; ++side) {
        std::vector<int> far;
        for (size_t n = 0; n < nodes.size(); ++n)
            if (component[n] == 0 && static_cast<int>(n) != baseNodes[side] &&
                distance[side][n] <= distance[1 - side][n])
                far.push_back(static_cast<int>(n));
        std::stable_sort(far.begin(), far.end(), [&](int a, int b) { return distance[side][a] > distance[side][b]; });
        std::set<int> covered;
        size_t rounds = 0;
        for (int n : far) {
            if (rounds == ROUNDS_PER_BASE) break;
            if (covered.count(n)) continue;
            std::vector<int> out;
            for (int m = n; m >= 0; m = parent[side][m]) out.push_back(m);
            std::reverse(out.begin(), out.end());  // base first
            std::vector<int> round;
            while (true) {
                round = out;
                round.insert(round.end(), out.rbegin() + 1, out.rend());
                if (pointCount(round) <= static_cast<size_t>(WaypointFile::MAX_POINTS) || out.size() <= 2) break;
                out.pop_back();
            }
            if (covered.count(out.back())) continue;
            for (int m : out) covered.insert(m);
            chains.push_back(round);
            ++rounds;
        }
    }

    // Paths with points at most 150 apart on the floor, `ROOT_HEIGHT` above it.
    waypoints.paths.clear();
    for (const std::vector<int>& chain : chains) {
        WaypointPathData path;
        if (chain.size() == 1) path.points.push_back(nodes[chain[0]] + V(0, ROOT_HEIGHT, 0));
        for (size_t k = 0; k + 1 < chain.size(); ++k) {
            Vector3 pa = nodes[chain[k]], pb = nodes[chain[k + 1]];
            float len = std::hypot(pb.x - pa.x, pb.z - pa.z);
            int steps = std::max(1, static_cast<int>(std::ceil(len / 150.0f)));
            for (int i = k == 0 ? 0 : 1; i <= steps; ++i) {
                float t = static_cast<float>(i) / steps;
                Vector3 p = pa + (pb - pa) * t;
                float y = p.y;
                if (i != 0 && i != steps && !FloorAt(soup, p.x, p.z, p.y, y))
                    throw std::runtime_error("no floor along a path");
                p.y = (i == 0 ? pa.y : i == steps ? pb.y : y) + ROOT_HEIGHT;
                path.points.push_back(p);
            }
        }
        if (path.points.size() > static_cast<size_t>(WaypointFile::MAX_POINTS))
            throw std::runtime_error("a waypoint path is too long");
        waypoints.paths.push_back(std::move(path));
    }
    // A bot walks straight from point to point: no wall may stand in the way (the floors and
    // ramps it walks over do not count).
    for (size_t p = 0; p < waypoints.paths.size(); ++p) {
        const auto& points = waypoints.paths[p].points;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            Vector3 d = points[i + 1] - points[i];
            float left = Length(d);
            Vector3 dir = d * (1 / left);
            Vector3 from = points[i];
            SoupHit hit;
            while (left > 0 && soup.Cast(from, dir, left, hit)) {
                if (hit.normal.y <= 0.5f)
                    throw std::runtime_error("a waypoint path meets a wall at " + std::to_string(hit.point.x) + ", " +
                                             std::to_string(hit.point.y) + ", " + std::to_string(hit.point.z));
                from = hit.point + dir * 0.1f;
                left -= hit.distance + 0.1f;
            }
        }
    }
    if (waypoints.paths.empty() || waypoints.paths.size() > static_cast<size_t>(WaypointFile::MAX_PATHS))
        throw std::runtime_error("waypoint path count " + std::to_string(waypoints.paths.size()) + " out of range");

    // Spawn points on the floor at nodes of the graph: each team's four near its base but off
    // its flag, away from the home way, so that a team hit out at its base does not rise again
    // beside the flag and the way a carrier leaves by; the free-for-all eight spread by
    // farthest-point choice.
    std::vector<int> usable;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (component[i] == 0) usable.push_back(static_cast<int>(i));
    auto spawnsOf = [&](const Vector3& to, std::vector<int>& taken) {
        std::vector<int> order = usable;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::hypot(nodes[a].x - to.x, nodes[a].z - to.z) < std::hypot(nodes[b].x - to.x, nodes[b].z - to.z);
        });
        auto nearEnd = std::find_if(order.begin(), order.end(), [&](int n) {
            return std::hypot(nodes[n].x - to.x, nodes[n].z - to.z) >= spawnNear;
        });
        std::stable_sort(order.begin(), nearEnd, [&](int a, int b) { return offHome[a] > offHome[b]; });
        std::vector<int> chosen;
        for (int n : order) {
            if (std::find(taken.begin(), taken.end(), n) != taken.end()) continue;
            if (std::hypot(nodes[n].x - to.x, nodes[n].z - to.z) < spawnOffFlag) continue;
            chosen.push_back(n);
            taken.push_back(n);
            if (chosen.size() == 4) break;
        }
        if (chosen.size() < 4) throw std::runtime_error("too few nodes near a base for its spawn points");
        return chosen;
    };
    std::vector<int> taken;
    std::vector<int> blue = spawnsOf(blueBase, taken), red = spawnsOf(redBase, taken);
    for (int i = 0; i < 4; ++i) {
        data.teamSpawns[i] = nodes[blue[i]];
        data.teamSpawns[4 + i] = nodes[red[i]];
    }
    std::vector<int> ffa;
    ffa.push_back(usable[0]);
    for (size_t k = 0; k < usable.size(); ++k)
        if (std::hypot(nodes[usable[k]].x, nodes[usable[k]].z) > std::hypot(nodes[ffa[0]].x, nodes[ffa[0]].z))
            ffa[0] = usable[k];
    while (ffa.size() < 8) {
        int best = -1;
        float bestD = -1;
        for (int n : usable) {
            float d = 1e30f;
            for (int f : ffa) d = std::min(d, std::hypot(nodes[n].x - nodes[f].x, nodes[n].z - nodes[f].z));
            if (d > bestD) {
                bestD = d;
                best = n;
            }
        }
        ffa.push_back(best);
    }
    for (int i = 0; i < 8; ++i) data.ffaSpawns[i] = nodes[ffa[i]];
    if (!ffaSpawnPlaces.empty()) {
        if (ffaSpawnPlaces.size() != data.ffaSpawns.size())
            throw std::runtime_error("the free-for-all spawn places are not eight");
        for (size_t i = 0; i < ffaSpawnPlaces.size(); ++i) {
            const auto [x, z] = ffaSpawnPlaces[i];
            // The floor below a walker's height over the level's ground there.
            float y;
            if (!FloorAt(soup, x, z, ground(x, z) + PLAYER_HEIGHT + 30, y))
                throw std::runtime_error("no floor under a free-for-all spawn place");
            data.ffaSpawns[i] = V(x, y, z);
        }
    }
    data.blueBase = blueBase;
    data.redBase = redBase;
}

}  // namespace content
