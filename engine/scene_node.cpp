#include "engine/scene_node.h"

#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/vertex.h"

// ---- Walking -------------------------------------------------------------------------
// Trees from model files can be deep (a long chain of parents), so every walk follows the
// links instead of recursing.

namespace {
// The next node of a pre-order walk over `from`'s following siblings and all their
// descendants, which ends when it climbs back to `stop` (the parent of the first node).
// `enter` says whether the walk may go below `from`.
SceneNode* NextInWalk(SceneNode* from, const SceneNode* stop, bool enter) {
    if (enter && from->firstChild) return from->firstChild;
    for (SceneNode* n = from; n && n != stop; n = n->parent)
        if (n->nextSibling) return n->nextSibling;
    return nullptr;
}
}  // namespace

bool SceneNode::IsAncestorOf(const SceneNode* node) const {
    for (const SceneNode* n = node; n; n = n->parent)
        if (n == this) return true;
    return false;
}

void SceneNode::SetSceneOfSubtree(Scene* newScene, bool force) {
    if (scene == newScene && !force) return;
    scene = newScene;
    for (SceneNode* n = firstChild; n; n = NextInWalk(n, this, true)) n->scene = newScene;
}

// ---- SceneNode -----------------------------------------------------------------------

SceneNode::~SceneNode() {
    Detach();
    // Children left below a destroyed node become free roots rather than keep a pointer to
    // freed memory.
    SceneNode* child = firstChild;
    while (child) {
        SceneNode* next = child->nextSibling;
        child->parent = child->nextSibling = child->prevSibling = nullptr;
        child->SetSceneOfSubtree(nullptr);
        child = next;
    }
    firstChild = nullptr;
}

int SceneNode::Render(RenderDevice*, CameraNode*) { return 0; }

bool SceneNode::Attach(SceneNode* newParent) {
    if (!newParent) return false;
    // Hanging a node below itself would make the tree a loop that every walk follows
    // forever.
    if (IsAncestorOf(newParent)) return false;
    if (parent || nextSibling || prevSibling || scene) Detach();
    parent = newParent;
    prevSibling = nullptr;
    nextSibling = newParent->firstChild;
    if (nextSibling) nextSibling->prevSibling = this;
    newParent->firstChild = this;
    SetSceneOfSubtree(newParent->scene);
    return true;
}

void SceneNode::AdoptChild(SceneNode* child) {
    child->parent = this;
    child->prevSibling = nullptr;
    child->nextSibling = firstChild;
    if (firstChild) firstChild->prevSibling = child;
    firstChild = child;
}

bool SceneNode::Detach() {
    if (!parent) return false;
    SetSceneOfSubtree(nullptr);
    if (parent->firstChild == this) parent->firstChild = nextSibling;
    if (prevSibling) prevSibling->nextSibling = nextSibling;
    if (nextSibling) nextSibling->prevSibling = prevSibling;
    nextSibling = prevSibling = parent = nullptr;
    return true;
}

void SceneNode::LookAt(const Vector3& point, const Vector3& up) {
    Vector3 forward = point.Minus(WorldPosition());
    if (forward.LengthSquared() == 0) forward = {1, 0, 0};
    forward.Normalize();
    Vector3 side = Cross(forward, up);
    if (side.LengthSquared() == 0) forward = {1, 0, 0};
    side.Normalize();
    Vector3 upward = Cross(forward, side);
    upward.Normalize();
    rotation.SetRow(0, side);
    rotation.SetRow(1, upward);
    rotation.SetRow(2, forward);
}

void SceneNode::LookAtNode(SceneNode* target) {
    if (target) LookAt(target->WorldPosition(), Vector3(0, -1, 0));
}

namespace {
void DrawAxesFrom(RenderDevice* device, const Vector3& origin, float length) {
    device->SetMaterial(DebugMaterial());
    const Vector3 axes[3] = {{length, 0, 0}, {0, length, 0}, {0, 0, length}};
    const Vector3 colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        Vertex line[2];
        line[0].position = origin;
        line[1].position = origin.Plus(axes[i]);
        line[0].SetColour(colours[i]);
        line[1].SetColour(colours[i]);
        device->DrawLines(line, 2);
    }
}
}  // namespace

void DrawAxes(RenderDevice* device, float length) {
    if (device) DrawAxesFrom(device, Vector3(), length);
}

void SceneNode::DrawPivotAxes(RenderDevice* device, float length) const {
    if (device) DrawAxesFrom(device, pivot, length);
}

// ---- Scene ---------------------------------------------------------------------------

Scene::Scene() {
    kind = NODE_SCENE;
    name.Assign("scene");
    scene = this;
}

namespace {
// A node's world matrix from its parent's, then its look-at turn.
void ComputeWorld(SceneNode* n) {
    // The rotation turns about the pivot: T(-pivot) x rotation x T(pivot).
    Matrix4 w = n->rotation;
    if (!n->pivot.IsZero()) {
        w = TranslationMatrixOf(n->pivot.Negated());
        w.Multiply(n->rotation);
        w.Multiply(TranslationMatrixOf(n->pivot));
    }
    if (n->parent) {
        w.Multiply(TranslationMatrixOf(n->position));
        w.Multiply(n->parent->world);
    }
    n->world = w;
    if (n->lookAtTarget) n->LookAtNode(n->lookAtTarget);
}

// The node, its following siblings and everything below them.
void UpdateWorld(SceneNode* start) {
    if (!start) return;
    const SceneNode* stop = start->parent;
    for (SceneNode* n = start; n; n = NextInWalk(n, stop, true)) ComputeWorld(n);
}

// The second pass below `start`'s parent: between the passes only look-at turns changed
// rotations, so only a node that looks at something, or lies below one, can come out
// differently; every other node's inputs are as the first pass left them and it is skipped.
void UpdateTurnedWorld(SceneNode* start) {
    if (!start) return;
    const SceneNode* stop = start->parent;
    // A turned node's whole subtree is reworked at once and then stepped over, so each node
    // is visited once however deep the tree.
    for (SceneNode* n = start; n;) {
        if (!n->lookAtTarget) {
            n = NextInWalk(n, stop, true);
            continue;
        }
        for (SceneNode* m = n; m; m = NextInWalk(m, n, true)) ComputeWorld(m);
        n = NextInWalk(n, stop, false);
    }
}
}  // namespace

int Scene::Update() {
    UpdateWorld(this);
    for (SceneNode* n = this; n; n = n->nextSibling) {
        if (n->lookAtTarget) n->LookAtNode(n->lookAtTarget);
        UpdateTurnedWorld(n->firstChild);
    }
    return 1;
}

int32_t Scene::ListLength(const SceneNode* head) {
    int32_t count = 0;
    for (const SceneNode* n = head; n; n = n->listNext) ++count;
    return count;
}

int Scene::CollectVisible(CameraNode* camera) {
    renderList = lightList = extraList = nullptr;
    if (!camera) return 1;
    float largestRadius = 0;
    const Vector3 eye = camera->WorldPosition();
    const Vector3 forward = camera->world.Row(2);
    auto push = [](SceneNode*& head, SceneNode* n) {
        n->listNext = head;
        head = n;
    };

    for (SceneNode* n = this; n; n = NextInWalk(n, parent, !(n->flags & NODEFLAG_NO_DESCEND))) {
        switch (n->kind) {
            case NODE_LIGHT: push(lightList, n); break;
            case NODE_NAMETAG:
                if (!(n->flags & NODEFLAG_HIDDEN)) {
                    push(renderList, n);
                    if (n->radius > largestRadius) largestRadius = n->radius;
                }
                break;
            case NODE_EXTRA: push(extraList, n); break;
            case NODE_CAMERA:
            case NODE_MESH:
            case NODE_KIND7: {
                if (n->flags & NODEFLAG_HIDDEN) break;
                if (n->boundsFlags & BOUNDS_RANGE_LIMITED) {
                    Vector3 d = n->WorldPosition().Minus(eye);
                    float depth = d.Dot(forward);
                    if (d.Length() > camera->radius + n->radius) break;
                    if (depth < -n->radius) break;  // wholly behind the camera
                    if (depth > camera->farDistance + n->radius) break;
                }
                push(renderList, n);
                if (n->radius > largestRadius) largestRadius = n->radius;
                break;
            }
            default: break;
        }
    }

    // Keep the lights that can reach something drawn; re-pushing restores walk order.
    float reach = 2 * largestRadius + camera->radius;
    SceneNode* candidates = lightList;
    lightList = nullptr;
    while (candidates) {
        SceneNode* light = candidates;
        candidates = candidates->listNext;
        if (light->boundsFlags & BOUNDS_RANGE_LIMITED) {
            float distance = light->WorldPosition().Minus(eye).Length();
            if (distance >= reach + light->radius) continue;
        }
        push(lightList, light);
    }
    return 1;
}

int Scene::Render(RenderDevice* device, CameraNode* camera) {
    if (!device || !camera || camera->scene != this) return 0;
    device->SetFog(&fog);
    device->ambient = ambient;
    device->SetViewMatrix(&camera->world);
    if (camera->perspective)
        device->SetPerspective(camera->fieldOfView, 1.0f, camera->nearDistance, camera->farDistance);
    else
        device->SetOrtho(camera->orthoLeft, camera->orthoBound3, camera->orthoRight, camera->orthoBound4,
                         camera->nearDistance, camera->farDistance);
    renderedCount = 0;
    for (SceneNode* n = renderList; n; n = n->listNext) n->Render(device, camera);
    return 1;
}
