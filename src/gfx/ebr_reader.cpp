/*
 * Parses an .ebr mesh file already in memory into Mesh objects. parseEbr reads a mesh count, then
 * hands each block in turn to parseMesh and moves on by the length it reports. A block is a
 * 12-byte header (vertex count, triangle count, name length), the name bytes (skipped), 20-byte
 * vertices of three position floats and two texture floats, then 12-byte triangles of three
 * indices. A bad count, short block, non-finite position or out-of-range index fails the whole
 * file.
 */
#include "gfx/ebr_reader.h"

#include "gfx/little_endian.h"

#include <cmath>

namespace {

// Reads one mesh block at `p` with `left` bytes available. On success
// returns the mesh and sets `used` to the block's length.
std::unique_ptr<Mesh> parseMesh(const uint8_t* p, size_t left, size_t& used)
{
    constexpr size_t header = 12;
    if (left < header)
        return nullptr;
    const int32_t vertexCount = readLittleI32(p);
    const int32_t triangleCount = readLittleI32(p + 4);
    const int32_t nameLength = readLittleI32(p + 8);
    if (vertexCount < 0 || vertexCount > ebrMaxVertices || triangleCount < 0 || triangleCount > ebrMaxTriangles ||
        nameLength < 0 || nameLength > ebrMaxNameLength)
        return nullptr;
    // All three are capped, so this cannot overflow.
    const size_t vertexBytes = 20 * static_cast<size_t>(vertexCount);
    const size_t triangleBytes = 12 * static_cast<size_t>(triangleCount);
    // For example, 4 vertices, 2 triangles and a 5-byte name give 12 + 5 + 80 + 24 = 121 bytes.
    const size_t block = header + static_cast<size_t>(nameLength) + vertexBytes + triangleBytes;
    if (left < block)
        return nullptr;

    auto mesh = std::make_unique<Mesh>(vertexCount, triangleCount);
    const uint8_t* v = p + header + nameLength;
    for (int32_t i = 0; i < vertexCount; ++i, v += 20) {
        for (int k = 0; k < 3; ++k) {
            const float f = readLittleF32(v + 4 * k);
            // Only positions are checked for finiteness; texture coordinates are copied as stored.
            if (!std::isfinite(f))
                return nullptr;
            mesh->positions[3 * static_cast<size_t>(i) + k] = f;
        }
        mesh->texCoords[2 * static_cast<size_t>(i)] = readLittleF32(v + 12);
        mesh->texCoords[2 * static_cast<size_t>(i) + 1] = readLittleF32(v + 16);
    }
    const size_t indexCount = 3 * static_cast<size_t>(triangleCount);
    for (size_t i = 0; i < indexCount; ++i, v += 4) {
        const int32_t index = readLittleI32(v);
        // Each index must name a vertex of this same mesh, so computeNormals and drawing stay
        // inside its arrays.
        if (index < 0 || index >= vertexCount)
            return nullptr;
        mesh->indices[i] = static_cast<uint32_t>(index);
    }
    mesh->computeNormals();
    used = block;
    return mesh;
}

} // namespace

bool parseEbr(const uint8_t* data, size_t size, EbrMeshes& out)
{
    // Reset first, so on any failure `out` holds no meshes, not even an earlier file's.
    out = EbrMeshes{};
    if (data == nullptr || size < 4)
        return false;
    const int32_t meshCount = readLittleI32(data);
    size_t offset = 4;
    // Every block has at least its 12-byte header.
    if (meshCount < 0 || meshCount > ebrMaxMeshes || static_cast<size_t>(meshCount) * 12 > size - offset)
        return false;

    auto meshes = std::make_unique<std::unique_ptr<Mesh>[]>(static_cast<size_t>(meshCount));
    for (int32_t i = 0; i < meshCount; ++i) {
        size_t used = 0;
        meshes[static_cast<size_t>(i)] = parseMesh(data + offset, size - offset, used);
        if (!meshes[static_cast<size_t>(i)])
            return false;
        // Never passes `size`, because parseMesh only succeeds when `left` covers the whole block.
        offset += used;
    }
    // Leftover bytes mean the counts do not describe this file.
    if (offset != size)
        return false;
    out.meshCount = meshCount;
    out.meshes = std::move(meshes);
    return true;
}
