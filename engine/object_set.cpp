#include "engine/object_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/reader_3ds.h"
#include "engine/texture.h"
#include "support/lstream.h"

// ---- ObjectSet -----------------------------------------------------------------------

ObjectSet::~ObjectSet() {
    materials.Clear();
    lights.Clear();
    meshObjects.Clear();
    cameras.Clear();
    helperNodes.Clear();
    if (ownsLibrary) delete textureLibrary;
}

namespace {
// Unlinks and deletes the items front first.
template <class T> void DeleteItems(PointerList<T>& list) {
    while (T* item = list.Get(0)) {
        list.Remove(item);
        delete item;
    }
}
}  // namespace

void ObjectSet::DeleteContents() {
    DeleteItems(cameras);
    DeleteItems(meshObjects);
    DeleteItems(lights);
    DeleteItems(helperNodes);
    delete scene;
    scene = nullptr;
    DeleteItems(materials);
    if (textureLibrary) {
        if (Texture** textures = textureLibrary->ToArray()) {
            for (Texture** t = textures; *t; ++t) delete *t;
            delete[] textures;
        }
        textureLibrary->Clear();
    }
}

KeyframeNode::~KeyframeNode() {
    delete positionTrack;
    delete rotationTrack;
    delete rollTrack;
    delete fovTrack;
}

// ---- ObjectSet3DS --------------------------------------------------------------------

ObjectSet3DS::ObjectSet3DS(const char* name, const char* folder, TextureLibrary* library) {
    Load(name, folder, library);
}

ObjectSet3DS::~ObjectSet3DS() {
    // The keyframe nodes and their tracks served the frame-0 pose only.
    for (auto* link = nodes.head; link; link = link->next) delete link->item;
    nodes.Clear();
}

namespace {
// The whole file in memory: the chunk loop seeks back and forth and reads small pieces.
// Read in pieces, so a size that a stream reports but cannot deliver (a folder) costs
// nothing.
bool ReadWholeStream(lstream& in, uint32_t size, std::vector<uint8_t>& out) {
    constexpr uint32_t PIECE = 1u << 20;
    out.clear();
    for (uint32_t done = 0; done < size;) {
        uint32_t n = std::min(PIECE, size - done);
        size_t old = out.size();
        out.resize(old + n);
        in.Read(out.data() + old, n);
        if (!in.IsGood()) {
            out.resize(old);
            return false;
        }
        done += n;
    }
    return true;
}
}  // namespace

void ObjectSet3DS::Load(const char* name, const char* folder, TextureLibrary* library) {
    if (library) {
        textureLibrary = library;
    } else {
        textureLibrary = new TextureLibrary;
        ownsLibrary = true;
    }
    if (!name) {
        loadError = 1;
        return;
    }
    std::vector<uint8_t> bytes;
    {
        // A member of an archive longer than the bound is refused before it is read.
        lstream in(name, LSTREAM_READ, LSTREAM_DEFAULT_PROTECTION, MODEL_FILE_MAX_BYTES);
        if (!in.IsGood()) {
            loadError = 1;
            return;
        }
        // Its whole length: a plain file past 4 GiB would wrap the stream's 32-bit position.
        uint64_t size = in.Length();
        if (size > MODEL_FILE_MAX_BYTES) {
            loadError = 1;
            return;
        }
        in.Seek(0, LSTREAM_SEEK_SET);
        ReadWholeStream(in, uint32_t(size), bytes);
    }
    fileName.Assign(name);
    textureFolder.Assign(folder ? folder : "");
    loadError = 0;
    scene = new Scene;

    // Every load starts from a fresh state: a file without a keyframer must not inherit
    // the end frame (or anything else) of the file loaded before it.
    Reader3dsState& s = reader_3ds;
    s = Reader3dsState();
    s.data = bytes.data();
    s.size = uint32_t(bytes.size());
    s.limit = s.size;
    s.set = this;
    s.scene = scene;
    Read3dsChunks(s.size);
    endFrame = s.endFrame;

    LinkNodes();
    SetFrame(0);
    scene->name.Assign("Autodesk3DS");

    for (KeyframeNode* stray : s.strayNodes) delete stray;
    s = Reader3dsState();
}

SceneNode* ObjectSet3DS::FindObjectByNodeId(uint16_t id) const {
    for (auto* link = nodes.head; link; link = link->next)
        if (link->item->nodeId == id) return link->item->object;
    return nullptr;
}

SceneNode* ObjectSet3DS::FindTargetObject(const char* name) const {
    if (!name) return nullptr;
    size_t length = std::strlen(name);
    for (auto* link = nodes.head; link; link = link->next) {
        const KeyframeNode* node = link->item;
        if (node->kind != KFNODE_TARGET || !node->object) continue;
        if (std::strncmp(node->object->name.Get(), name, length) == 0) return node->object;
    }
    return nullptr;
}

namespace {
// FindTargetObject for many cameras at once: the target names sorted, with the earliest
// list position over any run of them, so a name's prefix run is searched in log time.
class TargetIndex {
public:
    explicit TargetIndex(const PointerList<KeyframeNode>& nodes) {
        int32_t position = 0;
        for (auto* link = nodes.head; link; link = link->next, ++position) {
            const KeyframeNode* node = link->item;
            if (node->kind == KFNODE_TARGET && node->object)
                entries.push_back({node->object->name.Get(), position, node->object});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        size_t n = entries.size();
        if (!n) return;
        // best[k][i]: the entry with the earliest position in [i, i + 2^k).
        best.push_back({});
        for (size_t i = 0; i < n; ++i) best[0].push_back(i);
        for (size_t k = 1; (size_t(1) << k) <= n; ++k) {
            best.push_back({});
            size_t half = size_t(1) << (k - 1);
            for (size_t i = 0; i + (size_t(1) << k) <= n; ++i)
                best[k].push_back(Earlier(best[k - 1][i], best[k - 1][i + half]));
        }
    }

    SceneNode* Find(const char* name) const {
        std::string prefix(name);
        // The names that begin with the prefix follow one another from its lower bound.
        auto low = std::lower_bound(entries.begin(), entries.end(), prefix,
                                    [](const Entry& e, const std::string& p) { return e.name < p; });
        auto high = std::partition_point(
            low, entries.end(), [&prefix](const Entry& e) { return e.name.compare(0, prefix.size(), prefix) == 0; });
        size_t lo = size_t(low - entries.begin()), hi = size_t(high - entries.begin());
        if (hi <= lo) return nullptr;
        size_t k = 0;
        while ((size_t(2) << k) <= hi - lo) ++k;
        return entries[Earlier(best[k][lo], best[k][hi - (size_t(1) << k)])].object;
    }

private:
    struct Entry {
        std::string name;
        int32_t position;
        SceneNode* object;
    };
    size_t Earlier(size_t a, size_t b) const { return entries[a].position <= entries[b].position ? a : b; }

    std::vector<Entry> entries;
    std::vector<std::vector<size_t>> best;
};
}  // namespace

void ObjectSet3DS::LinkNodes() {
    // The front-most node of every id, as a walk from the front would find it.
    std::unordered_map<uint16_t, KeyframeNode*> byId;
    std::vector<KeyframeNode*> order;
    for (auto* link = nodes.head; link; link = link->next) order.push_back(link->item);
    for (auto it = order.rbegin(); it != order.rend(); ++it) byId[(*it)->nodeId] = *it;
    TargetIndex targets(nodes);

    // Attaching one by one, each with its own cycle test and scene walk, is quadratic in a
    // long chain of parents. The same links are made here with a union-find over the trees
    // built so far: a node is always a root when it is linked, so hanging it below a node
    // of its own tree is the one link that would close a loop, and that one is refused.
    std::unordered_map<SceneNode*, SceneNode*> top;  // union-find: towards a tree's topmost node
    auto find = [&top](SceneNode* n) {
        SceneNode* root = n;
        for (;;) {
            auto it = top.find(root);
            if (it == top.end() || it->second == root) break;
            root = it->second;
        }
        while (n != root) {  // path compression
            auto it = top.find(n);
            SceneNode* next = it->second;
            it->second = root;
            n = next;
        }
        return root;
    };
    for (KeyframeNode* node : order) {
        SceneNode* object = node->object;
        if (!object) continue;
        if (node->kind == KFNODE_CAMERA) object->SetLookAtTarget(targets.Find(node->name.Get()));
        SceneNode* parent = nullptr;
        if (node->parentId != PARENT_ID_NONE) {
            auto found = byId.find(node->parentId);
            if (found != byId.end()) parent = found->second->object;
        }
        top.try_emplace(object, object);
        if (parent) top.try_emplace(parent, parent);
        // A parent in the node's own tree would hang it below itself: it hangs in the scene.
        if (parent && find(parent) == object) parent = nullptr;
        object->Detach();  // a target hung in the scene while it was read
        if (parent) {
            parent->AdoptChild(object);
            top[object] = find(parent);
        } else {
            scene->AdoptChild(object);
        }
    }
    scene->SetSceneOfSubtree(scene, true);
}

void ObjectSet3DS::SetFrame(float frame) {
    for (auto* link = nodes.head; link; link = link->next) {
        KeyframeNode* node = link->item;
        SceneNode* object = node->object;
        if (!object) continue;
        if (node->positionTrack && node->positionTrack->Evaluate(frame))
            object->position = static_cast<PositionKey*>(node->positionTrack->resultKey)->value;
        if (node->rotationTrack && node->rotationTrack->Evaluate(frame))
            static_cast<RotationKey*>(node->rotationTrack->resultKey)->rotation.ToMatrix(object->rotation);
        if (node->rollTrack && node->rollTrack->Evaluate(frame)) {
            float roll = static_cast<ScalarKey*>(node->rollTrack->resultKey)->value;
            // The roll about the node's own z axis comes first (row vectors).
            Matrix4 rolled = RotationMatrix(0, 0, roll);
            rolled.RotateBy(object->rotation);
            object->rotation.AssignRotation(rolled);
        }
        if (node->kind == KFNODE_CAMERA && node->fovTrack && node->fovTrack->Evaluate(frame)) {
            if (auto* camera = dynamic_cast<CameraNode*>(object)) {
                float degrees = static_cast<ScalarKey*>(node->fovTrack->resultKey)->value;
                camera->SetFieldOfView(1.0f / std::tan(degrees * std::numbers::pi_v<float> / 360.0f));
            }
        }
    }
}
