#pragma once
// A line or block of text drawn as a glyph mesh. Any change of a property queues a rebuild for
// the end of the frame (once per frame, however many changes), so a text set in frame N is
// measurable from frame N + 1 on. The mesh goes into the node's MeshFilter and is drawn by the
// node's MeshRenderer with the font's material; both are added when missing.
//
// Scale: one font pixel is 0.05 * characterSize scene units, so the em is
// fontSize * characterSize * 0.05 (font size 0 means Font::kDefaultSize). With that, the
// "00:00:00" of a session timer at size 72, character size 0.026 is 0.36 wide, and an "EXIT"
// at 96 / 0.018 is 0.19 wide and 0.06 tall.
//
// Rich-text markup is not interpreted: the text is drawn as written.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vorn/core/component.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/mesh.hpp"
#include "vorn/text/font.hpp"
#include "vorn/text/text_layout.hpp"

namespace vorn {

class TextMesh final : public Component, public FrameEndWork {
 public:
  static constexpr float kUnitsPerFontPixel = 0.05f;

  TextMesh();
  ~TextMesh() override;

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);
  // Defaults to the engine's default font when the component wakes without one.
  Font* font() const { return font_.get(); }
  void SetFont(Font* font);
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size);
  float characterSize() const { return characterSize_; }
  void SetCharacterSize(float size);
  TextAnchor anchor() const { return anchor_; }
  void SetAnchor(TextAnchor anchor);
  TextAlignment alignment() const { return alignment_; }
  void SetAlignment(TextAlignment alignment);
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style);
  const Color& color() const { return color_; }
  void SetColor(const Color& color);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);
  int tabSize() const { return tabSize_; }
  void SetTabSize(int size);
  bool richText() const { return false; }

  // Goes up with every change that can change the laid-out text's size: text, font, font
  // size, character size, style, alignment, line spacing, tab size (colour and anchor cannot).
  // Watchers of a text's size compare this number instead of the text.
  std::uint64_t layoutRevision() const { return layoutRevision_; }

  // Scene units per em with the current settings.
  float emSize() const;
  // The glyph mesh as last built.
  const Mesh& mesh() const { return *mesh_; }
  // A rebuild is queued for the end of this frame.
  bool rebuildPending() const { return queued_; }

  void RunFrameEndWork() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Changed();
  void LayoutChanged();
  void Rebuild();

  std::string text_;
  Handle<Font> font_;
  int fontSize_ = 0;
  float characterSize_ = 1;
  TextAnchor anchor_ = TextAnchor::UpperLeft;
  TextAlignment alignment_ = TextAlignment::Left;
  FontStyle fontStyle_ = FontStyle::Normal;
  Color color_ = Color::White();
  float lineSpacing_ = 1;
  int tabSize_ = 4;
  std::uint64_t layoutRevision_ = 0;

  std::unique_ptr<Mesh> mesh_;
  TextGeometry geometry_;
  Handle<Material> appliedMaterial_;
  Engine* queuedOn_ = nullptr;
  bool queued_ = false;
};

}  // namespace vorn
