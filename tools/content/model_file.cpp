/*
 * Converts a ContentModel into the 3DS writer's Model3ds and returns the encoded file as a byte
 * string. EncodeContentModel runs ToModel3ds first and passes the result to the global
 * EncodeModel3ds, and no state is kept between calls. Faces go from a material index to a material
 * name on the way, so names tie meshes to materials in the output.
 */
#include "tools/content/model_file.h"

#include <stdexcept>

#include "tools/lib/model_3ds_writer.h"

namespace content {

Model3ds ToModel3ds(const ContentModel& model) {
    Model3ds out;
    for (const ModelMaterial& m : model.materials) {
        Model3ds::Material mat;
        mat.name = m.name;
        mat.diffuse = m.diffuse;
        mat.texture = m.texture;
        mat.transparency = m.transparency;
        mat.twoSided = m.twoSided;
        mat.shading = m.smooth ? 2 : 1;
        out.materials.push_back(mat);
    }
    for (const ModelMesh& m : model.meshes) {
        // One 3DS object holds at most 65535 vertices and faces.
        if (m.positions.size() > 65535 || m.faces.size() > 65535)
            throw std::runtime_error("mesh " + m.name + " is too large for one 3DS object");
        Model3ds::Mesh mesh;
        mesh.name = m.name;
        mesh.vertices = m.positions;
        mesh.uvs = m.uvs;
        for (const ModelFace& f : m.faces) {
            Model3ds::Face face;
            // With at most 65535 vertices the highest valid index is 65534, so the cast to 16 bits
            // loses nothing for an index inside the mesh.
            face.corners[0] = static_cast<uint16_t>(f.a);
            face.corners[1] = static_cast<uint16_t>(f.b);
            face.corners[2] = static_cast<uint16_t>(f.c);
            // at() throws std::out_of_range for a material index outside the list.
            face.material = model.materials.at(f.material).name;
            mesh.faces.push_back(face);
        }
        out.meshes.push_back(std::move(mesh));
    }
    for (const ModelLight& l : model.lights) {
        Model3ds::Light light;
        light.name = l.name;
        light.position = l.position;
        light.colour = l.colour;
        light.range = l.outerRange;
        light.innerRange = l.innerRange;
        light.intensity = l.intensity * 1.8f;
        out.lights.push_back(light);
    }
    return out;
}

std::string EncodeContentModel(const ContentModel& model) {
    std::vector<uint8_t> bytes = ::EncodeModel3ds(ToModel3ds(model));
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace content
