// The free-flight camera on the key table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/camera_node.h"
#include "engine/fly_camera.h"
#include "platform/input.h"
#include "support/keyboard.h"

namespace {

// Each test gets a fresh fixture, so no speed or camera pose carries over from another test. The
// key table is indexed by key code, and a nonzero byte means held.
class Flight : public ::testing::Test {
protected:
    Flight() { std::memset(keys, 0, sizeof keys); }
    // Replaces the whole set of held keys, so a key left out of the list is released and an empty
    // list releases all of them.
    void Hold(std::initializer_list<uint8_t> held) {
        std::memset(keys, 0, sizeof keys);
        for (uint8_t k : held) keys[k] = 1;
    }
    // Compares only the 3 x 3 rotation block; the last column and the translation row are left
    // out.
    static void ExpectRotation(const Matrix4& actual, const Matrix4& expected) {
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
    }
    uint8_t keys[256];
    FlyCamera fly;
    CameraNode camera;
};

TEST_F(Flight, ConstructorValues) {
    EXPECT_FLOAT_EQ(fly.moveAcceleration.z, 0.06f);
    EXPECT_FLOAT_EQ(fly.turnAcceleration.z, 0.0008f);
    EXPECT_FLOAT_EQ(fly.moveDamping, 0.982f);
    EXPECT_FLOAT_EQ(fly.turnDamping, 0.97f);
    EXPECT_EQ(fly.velocity.LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(fly_camera.moveAcceleration.x, 0.04f);
}

TEST_F(Flight, CursorLeftTurnsThenDampsAfterRelease) {
    // An update turns by the full speed first and damps afterwards: the first turns by 0.0006 and
    // leaves 0.000582, which the second applies with no key held.
    Hold({FLYKEY_LEFT});
    fly.Update(keys, &camera);
    ExpectRotation(camera.rotation, RotationMatrix(0, -0.0006f, 0));
    Hold({});
    fly.Update(keys, &camera);
    // This update turns by 0.0006 x 0.97, applied in the camera's own frame first.
    ExpectRotation(camera.rotation,
                   MatrixProduct(RotationMatrix(0, -0.0006f * 0.97f, 0), RotationMatrix(0, -0.0006f, 0)));
    EXPECT_EQ(camera.position.LengthSquared(), 0.0f);
}

// The turn applies in the camera's own frame: a yaw of a pitched camera is turn x R, which
// differs from R x turn (two yaw turns alone would commute).
TEST_F(Flight, TurnComesBeforeTheCameraRotation) {
    camera.rotation = RotationMatrix(0.4f, 0, 0.25f);
    // Copied because Update overwrites the camera's rotation, and both products below need the old
    // one.
    const Matrix4 start = camera.rotation;
    // Turns hundreds of times larger than the defaults make the two orders differ far beyond the
    // tolerance. The z value plays no part, as neither roll key is held, so the expected turn has
    // 0 there.
    fly.turnAcceleration = {0.2f, 0.3f, 0.1f};
    Hold({FLYKEY_RIGHT, FLYKEY_UP});
    fly.Update(keys, &camera);
    const Matrix4 turn = RotationMatrix(0.2f, 0.3f, 0);
    ExpectRotation(camera.rotation, MatrixProduct(turn, start));
    // The other order is far from it.
    Matrix4 other = MatrixProduct(start, turn);
    // The largest difference between elements. Without this check the test could pass even if both
    // orders gave the same matrix.
    float apart = 0;
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) apart = std::fmax(apart, std::fabs(other[i] - camera.rotation[i]));
    EXPECT_GT(apart, 0.01f);
}

TEST_F(Flight, EachTurnKey) {
    struct Case {
        uint8_t key;
        Vector3 angular;
    } cases[] = {
        {FLYKEY_LEFT, {0, -0.0006f, 0}}, {FLYKEY_RIGHT, {0, 0.0006f, 0}}, {FLYKEY_UP, {0.0006f, 0, 0}},
        {FLYKEY_DOWN, {-0.0006f, 0, 0}}, {FLYKEY_E, {0, 0, -0.0008f}},    {FLYKEY_W, {0, 0, 0.0008f}},
    };
    for (const Case& c : cases) {
        // A fresh camera and flight state for each key, so speed left by the previous case cannot
        // add to this one.
        FlyCamera f;
        CameraNode cam;
        Hold({c.key});
        f.Update(keys, &cam);
        // The speed is read after damping: FLYKEY_E, for example, leaves -0.0008 x 0.97 =
        // -0.000776 about z.
        EXPECT_FLOAT_EQ(f.angularVelocity.x, c.angular.x * 0.97f) << int(c.key);
        EXPECT_FLOAT_EQ(f.angularVelocity.y, c.angular.y * 0.97f) << int(c.key);
        EXPECT_FLOAT_EQ(f.angularVelocity.z, c.angular.z * 0.97f) << int(c.key);
        EXPECT_EQ(cam.position.LengthSquared(), 0.0f);
    }
}

TEST_F(Flight, MoveKeysAlongTheCameraAxes) {
    // The camera looks along world -x: its rows are side (0,0,1), up (0,1,0), forward (-1,0,0).
    Matrix4 facing = RotationMatrix(0, -1.5707964f, 0);
    // The facing is turned away from the world axes, so a move along world axes by mistake would
    // fail. The last case holds Space together with Q: Space wins within the same update.
    struct Case {
        std::initializer_list<uint8_t> held;
        Vector3 move;  // world movement of this update
    } cases[] = {
        {{FLYKEY_Q}, facing.Row(2).Scaled(0.06f)},
        {{FLYKEY_A}, facing.Row(2).Scaled(-0.06f)},
        {{FLYKEY_LEFT_ALT, FLYKEY_LEFT}, facing.Row(0).Scaled(-0.04f)},
        {{FLYKEY_LEFT_ALT, FLYKEY_RIGHT}, facing.Row(0).Scaled(0.04f)},
        {{FLYKEY_LEFT_ALT, FLYKEY_UP}, facing.Row(1).Scaled(0.04f)},
        {{FLYKEY_LEFT_ALT, FLYKEY_DOWN}, facing.Row(1).Scaled(-0.04f)},
        {{FLYKEY_Q, FLYKEY_SPACE}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        FlyCamera f;
        CameraNode cam;
        cam.rotation = facing;
        // A start away from the origin shows that the move is added to the position. Q adds (-1,
        // 0, 0) x 0.06, so x goes from 5 to about 4.94.
        cam.position = {5, 6, 7};
        Hold(c.held);
        f.Update(keys, &cam);
        EXPECT_NEAR(cam.position.x, 5 + c.move.x, 1e-6f);
        EXPECT_NEAR(cam.position.y, 6 + c.move.y, 1e-6f);
        EXPECT_NEAR(cam.position.z, 7 + c.move.z, 1e-6f);
        // With Alt the cursor keys do not turn.
        EXPECT_EQ(f.angularVelocity.LengthSquared(), 0.0f);
        ExpectRotation(cam.rotation, facing);
        // The velocity is kept in world axes and damped after the move: Q leaves about -0.06 x
        // 0.982 = -0.05892 in x.
        EXPECT_NEAR(f.velocity.x, c.move.x * 0.982f, 1e-6f);
    }
}

TEST_F(Flight, SpaceStopsMovingButNotTurning) {
    Hold({FLYKEY_Q, FLYKEY_RIGHT});
    fly.Update(keys, &camera);
    fly.Update(keys, &camera);
    Vector3 where = camera.position;
    // Makes sure the camera really moved, otherwise the unchanged position below would prove
    // nothing.
    ASSERT_GT(where.LengthSquared(), 0.0f);
    // This also lets go of Q and the right cursor key, so the yaw gets no new push and only damps.
    Hold({FLYKEY_SPACE});
    float yaw = fly.angularVelocity.y;
    fly.Update(keys, &camera);
    EXPECT_EQ(fly.velocity.LengthSquared(), 0.0f);
    EXPECT_EQ(camera.position.x, where.x);
    EXPECT_EQ(camera.position.z, where.z);
    EXPECT_FLOAT_EQ(fly.angularVelocity.y, yaw * 0.97f);
}

TEST_F(Flight, TranslationRowOfTheRotationIsKept) {
    // Elements 12 to 14 are the translation row, which ExpectRotation does not look at. The keys
    // held turn about x and z, so multiplying in the other order would swing this row and change
    // both values.
    camera.rotation[12] = 3;
    camera.rotation[14] = -2;
    Hold({FLYKEY_UP, FLYKEY_W});
    fly.Update(keys, &camera);
    EXPECT_EQ(camera.rotation[12], 3.0f);
    EXPECT_EQ(camera.rotation[14], -2.0f);
}

TEST_F(Flight, ZoomKeys) {
    // Zoom multiplies the field of view once per update: two updates with Z give 1.0404. Nothing
    // carries on after release, unlike the turning speed.
    camera.SetFieldOfView(1.0f);
    Hold({FLYKEY_Z});
    fly.UpdateZoom(keys, &camera);
    fly.UpdateZoom(keys, &camera);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1.02f * 1.02f);
    Hold({FLYKEY_X});
    camera.SetFieldOfView(1.0f);
    fly.UpdateZoom(keys, &camera);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 0.98f);
    Hold({});
    fly.UpdateZoom(keys, &camera);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 0.98f);
    // The casts choose the key table overload, since a bare nullptr would fit the Keyboard one
    // too. A null table must be accepted without a crash.
    fly.UpdateZoom(static_cast<const uint8_t*>(nullptr), &camera);
    fly.Update(static_cast<const uint8_t*>(nullptr), &camera);
}

TEST_F(Flight, ReadsTheKeyboardObjectsTable) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.IsOk());
    // Cursor left arrives through the keyboard hook as an extended key.
    const intptr_t left = intptr_t((uint32_t(FLYKEY_LEFT) << 16) | platform::KEYFLAG_EXTENDED);
    // Calls the hook procedure directly, as the system would for a key press: 0x25 is the virtual
    // key of cursor left, and the key code travels in the last argument from bit 16 up.
    KeyboardHookProc(platform::HC_ACTION, 0x25, left);
    fly.Update(&keyboard, &camera);
    EXPECT_FLOAT_EQ(fly.angularVelocity.y, -0.0006f * 0.97f);
    // The same message with the release flag lets the key go, so the next update only damps the
    // yaw a second time. Z, pressed next, has no effect on turning.
    KeyboardHookProc(platform::HC_ACTION, 0x25, intptr_t(left | intptr_t(platform::KEYFLAG_RELEASE)));
    KeyboardHookProc(platform::HC_ACTION, 'Z', intptr_t(uint32_t(FLYKEY_Z) << 16));
    fly.Update(&keyboard, &camera);
    EXPECT_FLOAT_EQ(fly.angularVelocity.y, -0.0006f * 0.97f * 0.97f);
    fly.UpdateZoom(&keyboard, &camera);
    // This camera was never given a field of view, so the zoom starts from the default.
    EXPECT_FLOAT_EQ(camera.fieldOfView, DEFAULT_FIELD_OF_VIEW * 1.02f);
    KeyboardHookProc(platform::HC_ACTION, 'Z', intptr_t((uint32_t(FLYKEY_Z) << 16) | platform::KEYFLAG_RELEASE));
    fly.Update(static_cast<const Keyboard*>(nullptr), &camera);
}

}  // namespace
