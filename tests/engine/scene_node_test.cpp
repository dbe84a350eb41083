/*
 * Checks the scene graph: linking nodes, working out world matrices, collecting what a camera sees
 * and drawing it. Tests place nodes, call Update so that the world matrices are current, then
 * CollectVisible, which fills the scene's render and light lists from those matrices. Nodes are
 * linked by plain pointers and leave their parent when destroyed, so most tests keep them on the
 * stack, declared after the scene. CullingScene bundles a scene, a camera and owned mesh objects
 * for the culling tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/recording_device.h"
#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"

namespace {

// Copies a list that runs through the nodes' own listNext pointers. The lists are rebuilt by each
// CollectVisible, so a copy is good for one collection.
std::vector<SceneNode*> List(SceneNode* head) {
    std::vector<SceneNode*> out;
    for (SceneNode* n = head; n; n = n->listNext) out.push_back(n);
    return out;
}

// Attach to a new parent also unlinks the node from the old one, and the scene pointer is passed
// down to the whole subtree at each move.
TEST(SceneNode, AttachMovesTheSubtreeAndItsScene) {
    Scene first, second;
    SceneNode p, q, node, child;
    p.Attach(&first);
    q.Attach(&second);
    // Linked while neither node is in a scene; the child gets its scene later, through its parent.
    ASSERT_TRUE(child.Attach(&node));
    EXPECT_EQ(child.scene, nullptr);

    ASSERT_TRUE(node.Attach(&p));
    EXPECT_EQ(p.firstChild, &node);
    EXPECT_EQ(node.scene, &first);
    EXPECT_EQ(child.scene, &first);

    SceneNode sibling;
    sibling.Attach(&p);
    EXPECT_EQ(p.firstChild, &sibling) << "a new child goes in front";
    EXPECT_EQ(sibling.nextSibling, &node);

    ASSERT_TRUE(node.Attach(&q));
    EXPECT_EQ(node.parent, &q);
    EXPECT_EQ(child.scene, &second);
    EXPECT_EQ(p.firstChild, &sibling);
    EXPECT_EQ(sibling.nextSibling, nullptr);

    // A null parent is refused and leaves the node where it was, which is why the Detach that
    // follows still succeeds.
    EXPECT_FALSE(node.Attach(nullptr));
    EXPECT_TRUE(node.Detach());
    EXPECT_EQ(child.scene, nullptr);
    EXPECT_EQ(child.parent, &node) << "the subtree stays with the node";
    EXPECT_FALSE(node.Detach());
}

// With a above b above c, putting a under c would close a loop, and every walk over the tree
// relies on there being none.
TEST(SceneNode, AttachRefusesACycle) {
    Scene scene;
    SceneNode a, b, c;
    a.Attach(&scene);
    b.Attach(&a);
    c.Attach(&b);
    EXPECT_FALSE(a.Attach(&c));
    EXPECT_FALSE(a.Attach(&a));
    EXPECT_EQ(a.parent, &scene) << "a refused attach changes nothing";
    EXPECT_EQ(c.parent, &b);
}

TEST(SceneNode, DestroyedParentLeavesFreeRoots) {
    Scene scene;
    SceneNode child;
    {
        // The inner scope destroys the parent first. It does not delete its child, but frees it
        // and unlinks itself from the scene.
        SceneNode parent;
        parent.Attach(&scene);
        child.Attach(&parent);
    }
    EXPECT_EQ(child.parent, nullptr);
    EXPECT_EQ(child.scene, nullptr);
    EXPECT_EQ(scene.firstChild, nullptr);
}

TEST(Scene, WorldMatricesWithPivotAndRootPosition) {
    Scene scene;
    scene.position = {5, 0, 0};  // a root's position is ignored
    SceneNode node;
    node.Attach(&scene);
    node.rotation = RotationMatrix(0, 0, 1.5707964f);
    node.pivot = {1, 0, 0};
    node.position = {0, 0, 5};
    SceneNode child;
    child.Attach(&node);
    child.position = {0, 2, 0};
    scene.Update();

    EXPECT_FLOAT_EQ(scene.world[12], 0.0f);
    // A turn leaves its pivot in place, so (1, 0, 0) is only moved by the position, to (1, 0, 5).
    Vector3 pivot = Vector3(1, 0, 0).Transformed(node.world);
    EXPECT_NEAR(pivot.x, 1, 1e-5f);
    EXPECT_NEAR(pivot.z, 5, 1e-5f);
    // Measured from the pivot this point is (1, 0, 0). The quarter turn about z makes it (0, 1,
    // 0), and adding pivot and position gives (1, 1, 5).
    Vector3 turned = Vector3(2, 0, 0).Transformed(node.world);
    EXPECT_NEAR(turned.x, 1, 1e-5f);
    EXPECT_NEAR(turned.y, 1, 1e-5f);
    EXPECT_NEAR(turned.z, 5, 1e-5f);
    // The rotation itself is not changed by the pivot: a second update gives the same.
    Matrix4 before = node.world;
    scene.Update();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(node.world[i], before[i]);
    Vector3 origin = child.WorldPosition();
    EXPECT_NEAR(origin.x, -1, 1e-5f);  // (0,2,0) about the pivot: (-1,2,0) turns to (-2,-1,0)
    EXPECT_NEAR(origin.y, -1, 1e-5f);
    EXPECT_NEAR(origin.z, 5, 1e-5f);
}

TEST(SceneNode, LookAt) {
    Scene scene;
    SceneNode eye, target;
    eye.Attach(&scene);
    target.Attach(&scene);
    target.position = {0, 0, 10};
    eye.SetLookAtTarget(&target);
    scene.Update();
    // Forward is row 2, which is +z in the identity, so a target straight ahead on z asks for no
    // turn.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(eye.rotation[i], IdentityMatrix()[i], 1e-6f);

    // The target moves: the second pass of the same update uses the new rotation.
    target.position = {10, 0, 0};
    scene.Update();
    Vector3 forward = eye.world.Row(2);
    EXPECT_NEAR(forward.x, 1, 1e-6f);
    EXPECT_NEAR(forward.z, 0, 1e-6f);

    // A target at the node's own place: it faces along (1, 0, 0).
    target.position = {0, 0, 0};
    scene.Update();
    scene.Update();
    // With no distance there is no direction to normalize, so a fixed one is expected. The rows
    // still form a proper frame: up (0, 1, 0) crossed with forward (1, 0, 0) gives (0, 0, -1).
    EXPECT_EQ(eye.rotation.Row(2), Vector3(1, 0, 0));
    EXPECT_EQ(eye.rotation.Row(0), Vector3(0, 0, -1));
    EXPECT_EQ(eye.rotation.Row(1), Vector3(0, 1, 0));
}

// The second pass of an update reworks what the look-at turns changed, down to the turned
// node's children, and leaves the rest as the first pass made it.
TEST(SceneNode, LookAtTurnsReachTheChildrenInTheSameUpdate) {
    Scene scene;
    SceneNode group, eye, ahead, other, otherChild, target;
    group.Attach(&scene);
    eye.Attach(&group);
    ahead.Attach(&eye);
    other.Attach(&group);
    otherChild.Attach(&other);
    target.Attach(&scene);
    eye.position = {0, 0, 0};
    ahead.position = {0, 0, 1};  // one step along the eye's forward row
    other.position = {3, 0, 0};
    otherChild.position = {0, 2, 0};
    target.position = {0, 0, 10};
    eye.SetLookAtTarget(&target);
    // Settles the first pose, with ahead at (0, 0, 1). After the target moves, one more update
    // must carry it to (1, 0, 0) along with the eye's turn.
    scene.Update();
    target.position = {10, 0, 0};
    scene.Update();
    Vector3 a = ahead.WorldPosition();
    EXPECT_NEAR(a.x, 1, 1e-6f);
    EXPECT_NEAR(a.z, 0, 1e-6f);
    // The sibling branch has no look-at, so its position is the plain sum (3, 0, 0) + (0, 2, 0).
    EXPECT_EQ(otherChild.WorldPosition(), Vector3(3, 2, 0));
}

// A camera at the origin looking along +z, and mesh objects placed around it.
struct CullingScene {
    // Declared first and so destroyed last, after the camera and the objects have unlinked
    // themselves.
    Scene scene;
    CameraNode camera;
    // Held by pointer because the scene links to the nodes' addresses, which must not move when
    // the vector grows.
    std::vector<std::unique_ptr<MeshObject>> objects;
    CullingScene() { camera.Attach(&scene); }
    // The fixture keeps ownership; the returned pointer is good until the fixture goes. The new
    // object becomes the scene's first child.
    MeshObject* Add(const Vector3& at, float radius) {
        objects.push_back(std::make_unique<MeshObject>());
        MeshObject* o = objects.back().get();
        o->Attach(&scene);
        o->position = at;
        o->radius = radius;
        return o;
    }
    // Updates first, since culling reads world matrices and a position set by the test is not in
    // them yet. It searches the render list only, so a light is not found here.
    bool Listed(SceneNode* n) {
        scene.Update();
        scene.CollectVisible(&camera);
        for (SceneNode* m : List(scene.renderList))
            if (m == n) return true;
        return false;
    }
    struct Case {
        Vector3 at;
        bool listed;
        const char* what;
    };
    // Each case alone: an object of radius r there, listed or not.
    template <size_t N> void ExpectListed(const Case (&cases)[N], float r) {
        for (const Case& c : cases) {
            MeshObject* o = Add(c.at, r);
            EXPECT_EQ(Listed(o), c.listed) << c.what;
            // Taken out of the scene so the next case stands alone; the object itself stays in the
            // fixture's vector.
            o->Detach();
        }
    }
};

// An object is kept if its sphere reaches the camera's sphere and lies between the camera's plane
// and the far plane. With r = 10, one at z = -5 still reaches 5 units in front, while one at -15
// does not; at the far end 1210 is kept and 1211 is not.
TEST(Scene, CullingAgainstTheCamera) {
    CullingScene s;
    const float r = 10;
    const float edge = s.camera.radius + r;
    const CullingScene::Case cases[] = {
        {{edge, 0, 0}, true, "exactly camera radius + own radius away"},
        {{edge * 1.0001f, 0, 0}, false, "slightly farther"},
        {{0, 0, -0.5f * r}, true, "just behind the camera"},
        {{0, 0, -1.5f * r}, false, "wholly behind the camera"},
        {{0, 0, 1200 + r}, true, "far plane + radius"},
        {{0, 0, 1200 + r + 1}, false, "beyond the far plane"},
    };
    s.ExpectListed(cases, r);
    // Without the range bit nothing is culled.
    MeshObject* far = s.Add({0, 0, 1e6f}, r);
    // Takes the object out of the range tests, so one a million units away is still listed.
    far->boundsFlags = 0;
    EXPECT_TRUE(s.Listed(far));
}

// The same cases seen from a camera that is moved and turned: culling measures from the
// camera's world position along its own forward axis.
TEST(Scene, CullingFromAMovedAndTurnedCamera) {
    const float r = 10;
    struct Placement {
        const char* what;
        Vector3 position;
        Vector3 angles;
    } placements[] = {
        {"moved", {300, -40, 250}, {0, 0, 0}},
        {"turned", {0, 0, 0}, {0.3f, 2.4f, -0.2f}},
        {"moved and turned", {-500, 80, 900}, {-0.4f, -1.9f, 0.7f}},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.what);
        CullingScene s;
        s.camera.position = p.position;
        s.camera.rotation = RotationMatrix(p.angles.x, p.angles.y, p.angles.z);
        // The camera's axes are read from its world matrix, which is filled in by this update.
        s.scene.Update();
        const Vector3 right = s.camera.world.Row(0), up = s.camera.world.Row(1), forward = s.camera.world.Row(2);
        // A point given in the camera's own axes.
        auto at = [&](float x, float y, float z) {
            return p.position.Plus(right.Scaled(x)).Plus(up.Scaled(y)).Plus(forward.Scaled(z));
        };
        const float edge = s.camera.radius + r;
        // The offsets stay a little off the exact limits, because rounding in a turned frame could
        // push a point on the limit to either side.
        const CullingScene::Case cases[] = {
            {at(edge * 0.999f, 0, 0), true, "just within camera radius + own radius"},
            {at(edge * 1.001f, 0, 0), false, "just beyond"},
            {at(0, 0, -0.5f * r), true, "just behind the camera"},
            {at(0, 0, -1.5f * r), false, "wholly behind the camera"},
            {at(30, 20, -1.5f * r), false, "behind and beside"},
            {at(0, 0, 1200 + r - 1), true, "within far plane + radius"},
            {at(0, 0, 1200 + r + 1), false, "beyond the far plane"},
        };
        s.ExpectListed(cases, r);

        // Lights are kept by their distance from the camera's world position.
        s.Add(at(0, 0, 10), 5);
        PointLight light;
        light.Attach(&s.scene);
        // A light is kept up to twice the largest drawn radius plus the camera's radius, plus its
        // own radius. The 2 units on either side leave room for rounding.
        const float reach = 2 * 5 + s.camera.radius;
        light.position = at(0, reach + light.radius - 2, 0);
        s.scene.Update();
        s.scene.CollectVisible(&s.camera);
        EXPECT_EQ(List(s.scene.lightList).size(), 1u) << "within reach";
        light.position = at(0, reach + light.radius + 2, 0);
        s.scene.Update();
        s.scene.CollectVisible(&s.camera);
        EXPECT_EQ(List(s.scene.lightList).size(), 0u) << "beyond reach";
    }
}

// Hiding a node takes out only that node, while NODEFLAG_NO_DESCEND cuts off everything under it.
TEST(Scene, HiddenNodesAndDescending) {
    CullingScene s;
    MeshObject* hidden = s.Add({0, 0, 10}, 1);
    hidden->flags |= NODEFLAG_HIDDEN;
    // Declared after the fixture, so it unlinks itself before its parent is destroyed.
    MeshObject child;
    child.position = {0, 0, 1};
    child.Attach(hidden);
    EXPECT_FALSE(s.Listed(hidden));
    EXPECT_TRUE(s.Listed(&child)) << "the children of a hidden node are walked";
    hidden->flags |= NODEFLAG_NO_DESCEND;
    EXPECT_FALSE(s.Listed(&child));
    EXPECT_FALSE(s.Listed(&s.camera)) << "cameras are hidden";
}

// The hidden flag does not drop a light, and a directional light is kept at any distance. Only the
// point light far away is filtered out.
TEST(Scene, LightsAndTheLightFilter) {
    CullingScene s;
    s.Add({0, 0, 10}, 5);
    PointLight hidden;
    hidden.flags |= NODEFLAG_HIDDEN;
    hidden.Attach(&s.scene);
    PointLight far;
    far.position = {1e6f, 0, 0};
    far.Attach(&s.scene);
    DirectionalLight sun;
    sun.position = {1e7f, 0, 0};
    sun.Attach(&s.scene);
    s.scene.Update();
    s.scene.CollectVisible(&s.camera);
    std::vector<SceneNode*> lights = List(s.scene.lightList);
    // Walk order: the children in list order (last attached first).
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0], &sun);
    EXPECT_EQ(lights[1], &hidden);

    // A light just within reach of what is drawn is kept; the reach uses the largest radius.
    float reach = 2 * 5 + s.camera.radius;
    far.position = {reach + far.radius - 1, 0, 0};
    s.scene.Update();
    s.scene.CollectVisible(&s.camera);
    EXPECT_EQ(List(s.scene.lightList).size(), 3u);
    // Exactly at the limit the light is dropped, whereas a mesh object exactly at its limit is
    // kept.
    far.position = {reach + far.radius, 0, 0};
    s.scene.Update();
    s.scene.CollectVisible(&s.camera);
    EXPECT_EQ(List(s.scene.lightList).size(), 2u);
}

TEST(Scene, RenderDrawsInReverseWalkOrder) {
    CullingScene s;
    MeshObject* a = s.Add({0, 0, 20}, 1);
    MeshObject* b = s.Add({0, 0, 30}, 1);
    s.scene.Update();
    s.scene.CollectVisible(&s.camera);
    // Walk: b (attached last, first child), a. Listed in reverse: a, b.
    std::vector<SceneNode*> list = List(s.scene.renderList);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);

    RecordingDevice device;
    device.Open(640, 480);
    // Drops the entry made by Open, so the indices below count from the first call of Render.
    device.log.clear();
    EXPECT_TRUE(s.scene.Render(&device, &s.camera));
    // Fog, view and projection are set before anything is drawn. The projection ends at 1200, the
    // same far plane that culling uses.
    EXPECT_EQ(device.log[0], "SetFog");
    EXPECT_EQ(device.log[1], "SetViewMatrix");
    EXPECT_EQ(device.log[2], "SetPerspective 1.5708 1 1 1200");
    EXPECT_EQ(device.fog, &s.scene.fog);
    EXPECT_FLOAT_EQ(device.ambient.x, 0.1f);
    ASSERT_EQ(device.drawnMeshes.size(), 2u);
    EXPECT_EQ(device.drawnMeshes[0], a->mesh);
    EXPECT_EQ(s.scene.renderedCount, 2);

    // A perspective of 0 switches the camera to a parallel projection, so Render sends SetOrtho in
    // place of SetPerspective.
    s.camera.SetPerspective(0);
    device.log.clear();
    s.scene.Render(&device, &s.camera);
    EXPECT_EQ(device.log[2], "SetOrtho -100 100 100 -100 1 1200");
}

// The camera must belong to the scene being drawn. This and the null arguments are checked before
// the device is touched, so its log stays empty.
TEST(Scene, RenderRefusesAForeignCamera) {
    Scene scene, other;
    CameraNode camera;
    camera.Attach(&other);
    RecordingDevice device;
    EXPECT_FALSE(scene.Render(&device, &camera));
    EXPECT_FALSE(scene.Render(nullptr, &camera));
    EXPECT_FALSE(other.Render(&device, nullptr));
    EXPECT_TRUE(device.log.empty());
}

// A chain of 200000 nodes would overflow the stack if setting the scene, updating, collecting or
// destroying called itself once for each level.
TEST(Scene, DeepChainsNeedNoDeepStack) {
    Scene scene;
    CameraNode camera;
    camera.Attach(&scene);
    constexpr int depth = 200000;
    std::vector<std::unique_ptr<MeshObject>> chain;
    SceneNode* parent = &scene;
    for (int i = 0; i < depth; ++i) {
        chain.push_back(std::make_unique<MeshObject>());
        chain.back()->position = {0, 0, 0.001f};
        // Without the range tests each node is listed, so the list length must equal the depth.
        chain.back()->boundsFlags = 0;
        parent->AdoptChild(chain.back().get());
        parent = chain.back().get();
    }
    // Passes the scene pointer down the whole chain in one call after it is built by AdoptChild.
    scene.SetSceneOfSubtree(&scene, true);
    scene.Update();
    scene.CollectVisible(&camera);
    EXPECT_EQ(Scene::ListLength(scene.renderList), depth);
    // Adding 0.001 in floats 200000 times gathers rounding errors, hence the wide tolerance around
    // 200.
    EXPECT_NEAR(chain.back()->WorldPosition().z, depth * 0.001f, 1.0f);
    // Destroyed from the top, each node leaves the rest as a free chain.
    for (auto& node : chain) node.reset();
    EXPECT_EQ(scene.firstChild, &camera);
}

}  // namespace
