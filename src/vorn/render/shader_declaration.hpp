#pragma once
// What the engine needs to know of a shader resource (a .glsl file the renderer compiles): the
// properties its uniforms declare, with the defaults of their initialisers, and its render queue.
// Uniforms named vorn_* are the renderer's own and not properties. A vec4 whose name ends in
// "Color" is a colour, other vectors are vectors; sampler2D is a texture; int and bool are ints.
// A shader that blends ("#pragma vorn blend SRC DST") draws in the transparent queue, any
// other in the geometry queue.
#include <stdexcept>
#include <string_view>
#include <vector>

#include "vorn/render/shader.hpp"

namespace vorn {

struct ShaderDeclaration {
  std::vector<ShaderProperty> properties;
  int renderQueue = RenderQueue::Geometry;
};

// Throws std::invalid_argument naming the line of a uniform it cannot read.
ShaderDeclaration ReadShaderDeclaration(std::string_view source);

}  // namespace vorn
