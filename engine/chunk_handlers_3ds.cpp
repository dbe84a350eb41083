// The table of 3DS chunks the reader knows and the handlers of the scene, material,
// object, mesh and keyframer chunks (the texture maps are in chunk_handlers_texture.cpp).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/object_set.h"
#include "engine/reader_3ds.h"

// Faces that no material chunk names point here, so a polygon's material pointer is not null for
// want of an assignment.
constinit Material default_face_material;

// Texture maps (chunk_handlers_texture.cpp).
void HandleTextureMap0(uint32_t end);
void HandleTextureMap1(uint32_t end);
void HandleOpacityMap(uint32_t end);

namespace {
// The handlers get only the chunk's end as argument, so whatever passes between a chunk and its
// sub-chunks goes through this one shared state.
Reader3dsState& S() { return reader_3ds; }

// Runs the handlers of the sub-chunks up to `end`. A parent therefore sets its defaults in the
// state before this call and picks up the results after it.
void Descend(uint32_t end) { Read3dsChunks(end); }

// ---- Scene ---------------------------------------------------------------------------

void HandleIgnoredWord(uint32_t) { ReadU32_3ds(); }
void HandleColour(uint32_t) { S().colour = ReadVector3ds(); }
void HandleOuterRange(uint32_t) { S().outerRange = ReadFloat3ds(); }
void HandleInnerRange(uint32_t) { S().innerRange = ReadFloat3ds(); }
void HandleIntensity(uint32_t) { S().intensity = ReadFloat3ds(); }

void HandleFog(uint32_t end) {
    Skip3ds(16);  // near and far planes and densities
    // This grey stands if no colour sub-chunk follows. The colour field is shared with lights, so
    // without the reset the fog could take over an earlier light's colour.
    S().colour = {0.5f, 0.5f, 0.5f};
    Descend(end);
    if (Scene* scene = S().scene) {
        scene->fog.r = S().colour.x;
        scene->fog.g = S().colour.y;
        scene->fog.b = S().colour.z;
    }
}

void HandleFogOn(uint32_t) {
    if (S().scene) S().scene->fog.enabled = 1;
}

// ---- Materials -----------------------------------------------------------------------

void HandleMaterial(uint32_t end) {
    // The material is put in the state first, so that the sub-chunks can fill it. Its blend mode
    // waits until they are read, because transparency, additive and texture chunks may come in any
    // order and only together decide it.
    Reader3dsState& s = S();
    Material* material = new Material;
    s.material = material;
    s.hasAlpha = 0;
    s.isAdditive = 0;
    Descend(end);
    s.set->materials.Add(material);
    // Listed by name after the sub-chunks, when the name is known. A second material of the same
    // name takes over the map entry, while both stay in the set.
    s.materialsByName[material->name.Get()] = material;
    // A transparency of 30 percent alone gives SRC_ALPHA over INV_SRC_ALPHA; with an additive
    // chunk as well the destination factor becomes ONE. Additive without alpha adds the plain
    // colours.
    if (s.hasAlpha && s.isAdditive)
        material->SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
    else if (s.hasAlpha)
        material->SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    else if (s.isAdditive)
        material->SetBlend(BLEND_ONE, BLEND_ONE);
    else
        material->SetBlend(BLEND_ONE, BLEND_ZERO);
    // Material chunks outside a material (a stray name or map) change nothing: the
    // material is listed and found by its name from here on.
    s.material = nullptr;
}

void HandleMaterialName(uint32_t) {
    Read3dsString();
    if (S().material) S().material->name.Assign(S().name);
}

void HandleDiffuse(uint32_t) {
    Skip3ds(6);  // the first sub-chunk's header: a 24-bit colour
    // The bytes are read even without a material, and in the order r, g, b, since declarators in
    // one declaration are evaluated from left to right. The factor is 1/255, so 255 becomes 1.
    uint8_t r = ReadU8_3ds(), g = ReadU8_3ds(), b = ReadU8_3ds();
    if (Material* m = S().material) m->SetColour(r * 0.003921569f, g * 0.003921569f, b * 0.003921569f);
}

void HandleMapName(uint32_t) { Read3dsString(); }

void HandleTwoSided(uint32_t) {
    if (S().material) S().material->flags |= MATERIAL_TWO_SIDED;
}

void HandleShading(uint32_t) {
    uint16_t mode = ReadU16_3ds();
    // Only the low byte counts: 1 is flat, and every other value is smooth.
    if (Material* m = S().material) m->SetShadeMode((mode & 0xff) == 1 ? SHADE_FLAT : SHADE_SMOOTH);
}

void HandleTransparency(uint32_t) {
    Skip3ds(6);  // the percentage sub-chunk's header
    uint16_t percent = ReadU16_3ds();
    Material* m = S().material;
    // Zero percent leaves the material opaque and hasAlpha as it was, so an alpha found in a
    // texture still counts.
    if (!m || percent == 0) return;
    S().hasAlpha = 1;
    m->SetTransparency(1);
    // The file gives transparency and the material wants opacity: 30 percent becomes an alpha of
    // 0.7.
    m->alpha = float(int16_t(uint16_t(100 - percent))) * 0.01f;
}

void HandleAdditive(uint32_t) { S().isAdditive = 1; }

// ---- Objects -------------------------------------------------------------------------

void AddNode(KeyframeNode* node) {
    S().set->nodes.Add(node);
    // The keyframer finds its nodes through this map. Of two nodes with one name the later is
    // found, though both are in the set.
    S().nodesByName[node->name.Get()] = node;
}

void HandleObject(uint32_t end) {
    Read3dsString();
    KeyframeNode* node = new KeyframeNode;
    node->name.Assign(S().name);
    node->kind = KFNODE_OBJECT;
    // The nested mesh, light or camera handler takes its name from this node, hangs its object on
    // it and changes its kind. The node must therefore be current before the descent.
    S().node = node;
    Descend(end);
    AddNode(node);
}

void HandleCamera(uint32_t end) {
    Reader3dsState& s = S();
    KeyframeNode* node = s.node;
    if (!node) return;  // a camera outside an object has no name to go by
    CameraNode* camera = new CameraNode;
    camera->name = node->name;
    s.set->cameras.Add(camera);
    node->object = camera;
    node->kind = KFNODE_CAMERA;
    // Position and target are read only to move past them; the camera's placing is not taken from
    // here.
    ReadVector3ds();  // position
    ReadVector3ds();  // target
    ReadFloat3ds();   // bank angle
    float lens = ReadFloat3ds();
    // The value is taken as the full viewing angle in degrees, and dividing by 360 instead of 180
    // halves it: 90 gives 1 / tan(45 degrees) = 1.
    camera->SetFieldOfView(1.0f / std::tan(lens * std::numbers::pi_v<float> / 360.0f));
    s.innerRange = 0;
    // The far distance if no ranges chunk follows. It is applied after the descent, and SetFar
    // raises it to the near distance if it is smaller.
    s.outerRange = 1000;
    Descend(end);
    camera->SetFar(s.outerRange);
}

void HandleRanges(uint32_t) {
    S().innerRange = ReadFloat3ds();
    S().outerRange = ReadFloat3ds();
}

void HandleLight(uint32_t end) {
    Reader3dsState& s = S();
    KeyframeNode* node = s.node;
    if (!node) return;
    PointLight* light = new PointLight;
    light->name = node->name;
    light->position = ConvertVectorAxes(ReadVector3ds());
    // Defaults for the sub-chunks to overwrite. They are set anew for each light, so that one
    // light's colour, range or intensity does not carry over to the next.
    s.colour = {1, 1, 1};
    s.innerRange = 100;
    s.outerRange = 300;
    s.intensity = 2.2f;
    Descend(end);
    light->colour = s.colour;
    light->SetRange(s.outerRange);
    // With the default intensity this passes on 2.2 * 1.8 = 3.96.
    light->SetIntensity(s.intensity * 1.8f);
    node->object = light;
    node->kind = KFNODE_LIGHT;
    s.set->lights.Add(light);
}

// ---- Meshes --------------------------------------------------------------------------

void HandleTrimesh(uint32_t end) {
    Reader3dsState& s = S();
    // The sub-chunks collect positions, faces, materials and texture coordinates in the scratch
    // arrays, and the mesh is built only after the descent, when the counts are known. Clearing
    // first keeps leftovers of another mesh out, such as texture coordinates for a mesh that has
    // none.
    s.ClearScratch();
    Descend(end);
    KeyframeNode* node = s.node;
    if (!node) {
        s.ClearScratch();
        return;
    }
    const int32_t vertexCount = int32_t(s.positions.size());
    // Faces that name a vertex the mesh does not have are dropped.
    int32_t faceCount = 0;
    // Counted before building because the mesh is created with its final size. The test must stay
    // the same as the one in the filling loop, or polygons would be left unfilled or faces lost.
    for (const Face3ds& f : s.faces)
        if (f.a < vertexCount && f.b < vertexCount && f.c < vertexCount) ++faceCount;

    MeshObject* object = new MeshObject(vertexCount, faceCount);
    object->name = node->name;
    Mesh* mesh = object->mesh;
    // An empty mesh, or one that did not get its arrays, is left unfilled, but its object is still
    // listed and hung on the node, so that the keyframer finds it by name.
    if (mesh->vertexCount > 0 && mesh->polygonCount > 0 && vertexCount > 0 && faceCount > 0) {
        object->rotation = IdentityMatrix();
        for (int32_t i = 0; i < vertexCount; ++i) mesh->vertices[i].position = s.positions[size_t(i)];
        const bool mapped = !s.uvs.empty();
        int32_t p = 0;
        // `i` runs over the file's faces and `p` over the polygons kept. If face 1 of three is
        // dropped, face 2 fills polygon 1 yet still takes its material from entry 2.
        for (size_t i = 0; i < s.faces.size() && p < mesh->polygonCount; ++i) {
            const Face3ds& f = s.faces[i];
            if (f.a >= vertexCount || f.b >= vertexCount || f.c >= vertexCount) continue;
            Polygon& polygon = mesh->polygons[p++];
            // The three writes below need three corners; a polygon with fewer stays as it is, but
            // its place is used up.
            if (polygon.cornerCount < 3) continue;
            // The file winds its faces the other way round.
            const uint16_t order[3] = {f.c, f.b, f.a};
            // Corners point straight into the mesh's vertex array, so that array must not be moved
            // while the polygons are in use.
            for (int c = 0; c < 3; ++c) polygon.corners[c] = mesh->vertices + order[c];
            polygon.material = s.faceMaterials[i];
            if (mapped) {
                for (int c = 0; c < 3; ++c) {
                    // The file may hold fewer coordinates than vertices; a vertex without one gets
                    // the default. The corner order is the reversed one, so each coordinate stays
                    // with its own vertex.
                    TexCoord t = order[c] < s.uvs.size() ? s.uvs[order[c]] : TexCoord();
                    polygon.uv[c] = {t.u, -t.v};
                }
                polygon.FixTextureWrap(0, f.flags & 0x0008, f.flags & 0x0800);
            }
        }
        // Normals need the finished corners and positions, and the object is updated last, from
        // the completed mesh.
        mesh->ComputeNormals();
        object->Update();
    }
    node->object = object;
    node->kind = KFNODE_MESH;
    s.set->meshObjects.Add(object);
    s.ClearScratch();
}

void HandleVertices(uint32_t) {
    Reader3dsState& s = S();
    uint32_t count = ReadU16_3ds();
    // A vertex takes 12 bytes, so a count larger than the data is cut down before memory is
    // reserved: 1000 vertices with 120 bytes left become 10.
    count = std::min(count, BytesLeft3ds() / 12);
    s.positions.resize(count);
    for (uint32_t i = 0; i < count; ++i) s.positions[i] = ConvertVectorAxes(ReadVector3ds());
}

void HandlePolygons(uint32_t end) {
    Reader3dsState& s = S();
    uint32_t count = ReadU16_3ds();
    count = std::min(count, BytesLeft3ds() / 8);
    // One material entry per face, made before the descent because the material sub-chunks write
    // into this array by face number.
    s.faceMaterials.assign(count, &default_face_material);
    s.faces.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        Face3ds& f = s.faces[i];
        f.a = ReadU16_3ds();
        f.b = ReadU16_3ds();
        f.c = ReadU16_3ds();
        f.flags = ReadU16_3ds();
    }
    Descend(end);
}

void HandleMapping(uint32_t) {
    Reader3dsState& s = S();
    uint32_t count = ReadU16_3ds();
    // A pair of floats takes 8 bytes; as with the vertices, the count is held to what the data can
    // supply.
    count = std::min(count, BytesLeft3ds() / 8);
    s.uvs.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        float u = ReadFloat3ds();
        float v = ReadFloat3ds();
        s.uvs[i] = {u, v};
    }
}

void HandleMaterialAssign(uint32_t) {
    Reader3dsState& s = S();
    Read3dsString();
    auto found = s.materialsByName.find(s.name);
    // Only materials read before this mesh can be found. With an unknown name the faces keep the
    // material they have; a face named by two chunks takes the later one.
    if (found == s.materialsByName.end()) return;
    uint32_t count = ReadU16_3ds();
    count = std::min(count, BytesLeft3ds() / 2);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t face = ReadU16_3ds();
        // An index past the faces names nothing.
        if (face < s.faceMaterials.size()) s.faceMaterials[face] = found->second;
    }
}

void HandleMeshMatrix(uint32_t) {
    Reader3dsState& s = S();
    Matrix4 r;
    // The file stores three axis rows and then the origin, twelve floats in all. The axes are
    // converted as a whole matrix, the origin as a vector.
    for (int row = 0; row < 3; ++row) r.SetRow(row, ReadVector3ds());
    Vector3 t = ConvertVectorAxes(ReadVector3ds());
    ConvertMatrixAxes(r);
    // The transpose of a pure rotation is its inverse, which turns world directions back into the
    // object's frame.
    r.Transpose3x3();
    r.Orthonormalize();
    // The file keeps the vertices in world space; take them into the object's own frame.
    for (Vector3& p : s.positions) p = RotatedVector(p.Minus(t), r);
}

// ---- Keyframer -----------------------------------------------------------------------

void HandleTime(uint32_t) {
    ReadU32_3ds();  // start
    S().endFrame = int32_t(ReadU32_3ds());
}

// Kept for the node header that follows, which copies it into the node.
void HandleNodeId(uint32_t) { S().nodeId = ReadU16_3ds(); }

KeyframeNode* NewNodeWithIds() {
    KeyframeNode* node = new KeyframeNode;
    // The parent id is the one from the last node header read, and the node id the one from the
    // last id chunk.
    node->nodeId = S().nodeId;
    node->parentId = S().parentId;
    return node;
}

void HandleTargetTrack(uint32_t end) {
    Reader3dsState& s = S();
    // While this is set, a node header keeps the current node instead of looking one up by name. A
    // target shares its camera's name, so a lookup would find the camera and put the target's
    // tracks on it.
    s.inTarget = 1;
    KeyframeNode* node = NewNodeWithIds();
    node->kind = KFNODE_TARGET;
    s.node = node;
    AddNode(node);
    SceneNode* target = new SceneNode;
    // The set's helper list holds the bare scene nodes of targets and dummies, which are neither
    // mesh, light nor camera.
    s.set->helperNodes.Add(target);
    target->Attach(s.scene);
    target->name.Assign("Target");
    node->object = target;
    Descend(end);
    // Cleared after the descent, so that the next header searches by name again.
    s.inTarget = 0;
}

void HandleNodeHeader(uint32_t) {
    Reader3dsState& s = S();
    Read3dsString();
    if (!s.inTarget) {
        auto found = s.nodesByName.find(s.name);
        // Position, rotation and the other tracks that follow go to this node until another
        // header, target or dummy changes it.
        s.node = found != s.nodesByName.end() ? found->second : nullptr;
    } else if (s.node && s.node->object) {
        s.node->object->name.Assign(s.name);  // a target takes its camera's name
    }
    if (!s.node) {
        // Its tracks are read and never used.
        s.node = new KeyframeNode;
        s.strayNodes.push_back(s.node);
    }
    ReadU32_3ds();  // two flag words
    // Kept in the state as well as in the node, because a dummy chunk after this header builds its
    // own node from the same ids.
    s.parentId = ReadU16_3ds();
    s.node->nodeId = s.nodeId;
    s.node->parentId = s.parentId;
    // A node without a pivot chunk must not inherit the pivot of the node before.
    s.pivot = Vector3();
}

void HandleDummy(uint32_t) {
    Reader3dsState& s = S();
    Read3dsString();
    // The new node replaces the one the header chose, so that the tracks after this chunk land on
    // the dummy. It has to come after the header, whose parent id it takes.
    KeyframeNode* node = NewNodeWithIds();
    node->name.Assign(s.name);
    s.node = node;
    AddNode(node);
    SceneNode* dummy = new SceneNode;
    dummy->name.Assign(s.name);
    s.set->helperNodes.Add(dummy);
    node->object = dummy;
}

void HandlePivot(uint32_t) {
    Reader3dsState& s = S();
    s.pivot = ConvertVectorAxes(ReadVector3ds());
    KeyframeNode* node = s.node;
    // For other kinds the pivot is only stored; just meshes have vertices to shift.
    if (!node || node->kind != KFNODE_MESH) return;
    auto* object = dynamic_cast<MeshObject*>(node->object);
    if (!object || !object->mesh) return;
    Mesh* mesh = object->mesh;
    // Moves the vertices so that the pivot becomes the object's origin, about which its keys then
    // turn it: with a pivot of (1, 0, 0) a vertex at (3, 0, 0) goes to (2, 0, 0).
    for (int32_t i = 0; i < mesh->vertexCount; ++i)
        mesh->vertices[i].position = mesh->vertices[i].position.Minus(s.pivot);
    mesh->ComputeNormals();
    object->Update();
}

// Reads the optional spline values of a key: one float for every set bit of the word,
// bits 16-20 of it naming tension, continuity, bias, ease to and ease from.
void Read3dsKeyHeader(TrackKey* key) {
    uint32_t word = ReadU32_3ds();
    for (int bit = 0; bit < 32; ++bit) {
        if (!(word & (1u << bit))) continue;
        // Read before the switch, so that a bit without a meaning here still consumes its float
        // and the reader stays in step. The word 0x00050000 has bits 16 and 18 set: the first
        // float is the tension, the second the bias.
        float value = ReadFloat3ds();
        switch (bit) {
            case 16: key->tension = value; break;
            case 17: key->continuity = value; break;
            case 18: key->bias = value; break;
            case 19: key->easeTo = value; break;
            case 20: key->easeFrom = value; break;
            default: break;
        }
    }
}

enum class TrackKind { Position, Rotation, Fov, Roll };

void HandleTrack(TrackKind kind) {
    Reader3dsState& s = S();
    KeyframeNode* node = s.node;
    // A node may have a position track before it has an object, but the other kinds are ignored
    // without one. Nothing has been read or allocated at this point.
    if (!node || (kind != TrackKind::Position && !node->object)) return;
    TrackKey* result = nullptr;
    // Points at the node's own track pointer, so one piece of code below can replace any of the
    // four tracks.
    KeyTrack** slot = nullptr;
    switch (kind) {
        case TrackKind::Position:
            result = new PositionKey;
            slot = &node->positionTrack;
            break;
        case TrackKind::Rotation:
            result = new RotationKey;
            slot = &node->rotationTrack;
            break;
        case TrackKind::Fov:
            result = new ScalarKey;
            slot = &node->fovTrack;
            break;
        case TrackKind::Roll:
            result = new ScalarKey;
            slot = &node->rollTrack;
            break;
    }
    delete *slot;  // a second track of the same kind replaces the first
    KeyTrack* track = new KeyTrack(result);
    *slot = track;
    s.track = track;

    Skip3ds(10);  // flags and two unused words
    int64_t count;
    if (kind == TrackKind::Roll) {
        // Roll tracks hold a signed 16-bit count followed by two bytes to skip. A negative count
        // gives no keys, which is why the loop counts in a signed 64-bit type that also holds the
        // full unsigned range of the others.
        count = int16_t(ReadU16_3ds());
        Skip3ds(2);
    } else {
        count = ReadU32_3ds();
    }
    // Gathered first and sorted once (stable, like inserting one by one), so a file whose
    // keys run backwards costs no more than one in order.
    std::vector<TrackKey*> keys;
    Quaternion absolute;  // the first key turns from the identity
    // The least bytes a key can take: 2 for the frame and 4 for the spline word, plus 12 for a
    // position, 16 for angle and axis, or 4 for a single float.
    const uint32_t smallest = kind == TrackKind::Position ? 18 : kind == TrackKind::Rotation ? 22 : 10;
    // A count beyond the data ends the loop once too little is left for another key, so the count
    // itself is not used to reserve memory.
    for (int64_t i = 0; i < count && BytesLeft3ds() >= smallest; ++i) {
        uint16_t frame = ReadU16_3ds();
        TrackKey* key = nullptr;
        switch (kind) {
            case TrackKind::Position: {
                auto* k = new PositionKey;
                Read3dsKeyHeader(k);
                k->value = ConvertVectorAxes(ReadVector3ds());
                key = k;
                break;
            }
            case TrackKind::Rotation: {
                auto* k = new RotationKey;
                Read3dsKeyHeader(k);
                float angle = ReadFloat3ds();
                Vector3 axis = ReadVector3ds();
                Quaternion q;
                q.SetAxisAngle(axis, angle);
                q = ConvertQuaternionAxes(q);
                // Each rotation is stored relative to the key before.
                q.Multiply(k->rotation, absolute);
                // Turns add up in file order: relative turns of 30 and 20 degrees about one axis
                // are stored as 30 and 50. This has to happen before the sort, which could change
                // the order.
                absolute = k->rotation;
                key = k;
                break;
            }
            case TrackKind::Fov: {
                auto* k = new ScalarKey;
                Read3dsKeyHeader(k);
                k->value = ReadFloat3ds();
                key = k;
                break;
            }
            case TrackKind::Roll: {
                auto* k = new ScalarKey;
                Read3dsKeyHeader(k);
                // Degrees become radians with the sign turned: 90 is stored as about -1.5708.
                k->value = ReadFloat3ds() * -0.017453294f;
                key = k;
                break;
            }
        }
        key->frame = frame;
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TrackKey* a, const TrackKey* b) { return a->frame < b->frame; });
    // Inserted only now, with frames rising and keys of equal frame in file order.
    for (TrackKey* key : keys) track->Insert(key, key->frame);
}

void HandlePositionTrack(uint32_t) { HandleTrack(TrackKind::Position); }
void HandleRotationTrack(uint32_t) { HandleTrack(TrackKind::Rotation); }
void HandleFovTrack(uint32_t) { HandleTrack(TrackKind::Fov); }
void HandleRollTrack(uint32_t) { HandleTrack(TrackKind::Roll); }

// Gives a known chunk a handler that neither reads its data nor descends into it.
void HandleSkipped(uint32_t) {}
}  // namespace

// Links each chunk id to its handler and a readable name; the last row marks the end. Ids the
// state depends on, such as node id and node header, work by their order in the file, not by their
// order here.
const ChunkHandlerRow chunk_handlers_3ds[] = {
    {0x4d4d, nullptr, "Autodesk 3DS"},
    {0x0002, HandleIgnoredWord, "Version"},
    {0x3d3d, nullptr, "Scene"},
    {0x0010, HandleColour, "Color"},
    {0x465a, HandleOuterRange, "Outer range"},
    {0x4659, HandleInnerRange, "Inner range"},
    {0x465b, HandleIntensity, "Intensity"},
    {0x2200, HandleFog, "Fog"},
    {0x2201, HandleFogOn, ""},
    {0xafff, HandleMaterial, "Material"},
    {0xa000, HandleMaterialName, "Name"},
    {0xa020, HandleDiffuse, "Diffuse color"},
    {0xa300, HandleMapName, ""},
    {0xa200, HandleTextureMap0, "TextureMap0"},
    {0xa33a, HandleTextureMap1, "TextureMap1"},
    {0xa210, HandleOpacityMap, "OpacityMap"},
    {0xa081, HandleTwoSided, "Twosided"},
    {0xa100, HandleShading, "Shading"},
    {0xa050, HandleTransparency, "Transparency"},
    {0xa083, HandleAdditive, "Additive"},
    {0x3d3e, HandleIgnoredWord, "Mesh version"},
    {0x4000, HandleObject, "Object"},
    {0x4700, HandleCamera, "Camera"},
    {0x4720, HandleRanges, "Ranges"},
    {0x4600, HandleLight, "Light"},
    {0x4100, HandleTrimesh, "Trimesh"},
    {0x4110, HandleVertices, "Vertices"},
    {0x4120, HandlePolygons, "Polygons"},
    {0x4140, HandleMapping, "Mapping"},
    {0x4130, HandleMaterialAssign, "Material assign"},
    {0x4160, HandleMeshMatrix, "Matrix"},
    {0xb000, nullptr, "Keyframer"},
    {0xb008, HandleTime, "Time"},
    {0xb002, nullptr, "Object track"},
    {0xb005, nullptr, "Light track"},
    {0xb003, nullptr, "Camera track"},
    {0xb004, HandleTargetTrack, "Target track"},
    {0xb030, HandleNodeId, "Node id"},
    {0xb010, HandleNodeHeader, "Node"},
    {0xb011, HandleDummy, "Dummy"},
    {0xb006, HandleSkipped, "TargetID"},
    {0xb020, HandlePositionTrack, "Location keys"},
    {0xb021, HandleRotationTrack, "Rotation keys"},
    {0xb023, HandleFovTrack, "Fov keys"},
    {0xb024, HandleRollTrack, "Roll keys"},
    {0xb013, HandlePivot, "Pivot"},
    {CHUNK_TABLE_END, nullptr, ""},
};
// 46 chunks and the end row; a row added or removed has to be counted here too.
static_assert(sizeof(chunk_handlers_3ds) / sizeof(chunk_handlers_3ds[0]) == 47);
