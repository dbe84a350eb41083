// Three floats: a position, a direction or a colour; and a texture coordinate pair.
#pragma once

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct TexCoord {
    float u = 0, v = 0;
};
