/*
 * Paints the canvas by walking the node tree depth first, a node before its children, so later
 * nodes land on top. Draw stores the frame's inputs in members the helpers read, and DrawNode
 * hands down a Look that gathers the scaling and fading of appearances on the way. A node's rect
 * goes through that Look and into output pixels before its image, its field or text, a wheel and a
 * burst are drawn over one another. When a limiting rect is given, nodes that cannot touch it are
 * skipped, but their children are still looked at.
 */
#include "app/desktop/CanvasPainter.h"

#include <algorithm>
#include <cmath>

#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/Painter.h"
#include "app/desktop/ParticleBurst.h"
#include "app/desktop/TextPainter.h"
#include "app/desktop/TurnedSprite.h"
#include "common/Utf8.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/FortuneWheel.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/ParticleSystem.h"
#include "engine/Runtime.h"
#include "engine/Text.h"

namespace Desktop {
namespace {

constexpr const char* PasswordMark = "\xE2\x80\xA2";  // a bullet per character
constexpr Engine::Color FieldTextColor{0.2f, 0.2f, 0.22f, 1};
constexpr Engine::Color SelectionColor{0.62f, 0.8f, 1, 1};

Engine::Color Faded(Engine::Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
Engine::Color Darker(Engine::Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

// The weights add up to 1, so white gives 1 and black 0; alpha plays no part.
float Luminance(Engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

Engine::Rect Normalised(Engine::Rect r) {
    // A negative size means the rect runs backwards from its corner: x 50 with width -10 becomes x
    // 40 with width 10, the same area.
    if (r.width < 0) r = {r.x + r.width, r.y, -r.width, r.height};
    if (r.height < 0) r = {r.x, r.y + r.height, r.width, -r.height};
    return r;
}

// The placeholder stays while the field is empty, focused or not, so that a field that
// takes the keyboard by itself still says what it wants.
bool IsPlaceholderOfFilledField(const Engine::Node& node) {
    if (node.Name() != "Placeholder" || !node.Parent()) return false;
    const auto* field = node.Parent()->GetComponent<Engine::InputField>();
    return field && !field->GetText().empty();
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    // Rects that merely touch count as overlapping, so a node on the edge is drawn rather than
    // lost.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

}  // namespace

Engine::Rect CanvasOutputRect(const Engine::Node& node, const Viewport& viewport) {
    return viewport.ToOutput(Normalised(node.ScreenRect()));
}

Engine::Rect DrawnExtent(const Engine::Rect& out) {
    // A fifth of the longer side, at least 8 pixels, on all four sides: 100 x 50 grows to 140 x
    // 90, and 10 x 10 to 26 x 26.
    const float by = std::max(8.0f, 0.2f * std::max(out.width, out.height));
    return {out.x - by, out.y - by, out.width + 2 * by, out.height + 2 * by};
}

void CanvasPainter::Draw(const Engine::Runtime& rt, const Viewport& vp, const CanvasState& s,
                         const Engine::Rect* within) {
    runtime = &rt;
    viewport = vp;
    state = s;
    // Kept as a pointer, not copied, so the rect must outlive this call.
    only = within;
    now = rt.GetTime().unscaledTime;
    for (int i = 0; i < rt.RootCount(); ++i) DrawNode(*rt.RootAt(i), Look{});
}

void CanvasPainter::DrawNode(const Engine::Node& node, Look look) {
    // An inactive node ends the walk here, for its whole subtree. The Look comes by value, so what
    // this node changes reaches its children but not its siblings.
    if (!node.ActiveInHierarchy()) return;
    if (auto* animator = node.GetComponent<Engine::Animator>(); animator && state.reveal && node.GetRect()) {
        const RevealLook reveal = state.reveal->LookOf(*animator, now);
        if (reveal.scale != 1 || reveal.alpha != 1) {
            // Grow about the node's own centre, as the canvas shows it so far.
            const Engine::Vec2 c = look.Apply(node.ScreenRect()).Center();
            // Scaling by s about c turns a shown point q into q * s + c * (1 - s), and the old
            // offset is part of q. With c.x at 100, s at 0.5 and a plain Look, the offset becomes
            // 50: point 100 stays at 100 and point 120 shows at 110.
            look.offset = {look.offset.x * reveal.scale + c.x * (1 - reveal.scale),
                           look.offset.y * reveal.scale + c.y * (1 - reveal.scale)};
            look.scale *= reveal.scale;
            look.alpha *= reveal.alpha;
        }
    }
    if (node.GetRect() && look.alpha > 0) {
        const Engine::Rect out = viewport.ToOutput(Normalised(look.Apply(node.ScreenRect())));
        if (only && !Overlap(DrawnExtent(out), *only)) {
            // Children may lie outside their parent's rect, so each is tested by itself.
            for (int i = 0; i < node.ChildCount(); ++i) DrawNode(*node.Child(i), look);
            return;
        }
        DrawImage(node, out, look);
        if (node.GetComponent<Engine::InputField>()) {
            DrawField(node, out, look);
        } else {
            DrawText(node, out, look);
        }
        // The wheel is found from any node below it but painted at its face alone, so it is drawn
        // once and takes that node's place in the order.
        if (auto* wheel = node.GetComponentInParent<Engine::FortuneWheel>(); wheel && wheel->Face() == &node)
            wheels.Draw(*wheel, out, look.alpha);
        if (auto* effect = node.GetComponent<Engine::ParticleSystem>(); effect && effect->IsPlaying()) {
            // Small nodes still get a visible burst: the radius is at least 60 canvas units,
            // scaled like the node.
            const float radius = std::max(std::max(out.width, out.height) * 0.6f, 60 * viewport.scale * look.scale);
            DrawBurst(painter, out.Center(), radius, BurstProgress(*effect, runtime->GetTime().time), look.alpha,
                      effect->CreationId());
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) DrawNode(*node.Child(i), look);
}

void CanvasPainter::DrawImage(const Engine::Node& node, const Engine::Rect& out, const Look& look) {
    const auto* image = node.GetComponent<Engine::Image>();
    if (!image || !image->Enabled()) return;
    const auto* button = node.GetComponent<Engine::Button>();
    // Whole-screen backdrops stay square and flat, even the ones a press closes.
    const bool backdrop = out.width >= viewport.canvasWidth * viewport.scale * 0.9f;
    Engine::Rect rect = out;
    Engine::Color color = Faded(image->color, look.alpha);
    // Pulls the colour towards a light grey: a channel at 1 falls to 0.85, one at 0 rises to 0.25.
    // Alpha stays.
    if (button && !button->interactable)
        color = {color.r * 0.6f + 0.25f, color.g * 0.6f + 0.25f, color.b * 0.6f + 0.25f, color.a};
    if (button && button == state.pressed && !backdrop) {
        // Held down: a little smaller and darker.
        rect = {out.x + out.width * 0.04f, out.y + out.height * 0.04f, out.width * 0.92f, out.height * 0.92f};
        color = Darker(color, 0.85f);
    }
    if (image->sprite) {
        if (const float turn = ScreenTurn(node); turn != 0) {
            DrawTurnedSprite(painter, *image->sprite, rect.Center(), {rect.width, rect.height}, turn, color);
            return;
        }
        painter.DrawSprite(*image->sprite, rect, color, image->FillAmount());
        return;
    }
    Engine::Rect filled = rect;
    // The left edge stays, so a partly filled shape is cut short from the right.
    filled.width *= image->FillAmount();
    if (button && !backdrop) {
        // A picture-less button is a round, raised control.
        const float radius = std::min(rect.width, rect.height) / 2;
        // The darker copy sits 7% of the height lower and shows as the button's edge: 7 pixels for
        // a height of 100. It keeps the full width even when the fill is partial.
        const float lift = rect.height * 0.07f;
        painter.FillRoundedRect({rect.x, rect.y + lift, rect.width, rect.height}, radius, Darker(color, 0.7f));
        painter.FillRoundedRect(filled, radius, color);
        return;
    }
    // Panels get soft corners.
    painter.FillRoundedRect(filled, backdrop ? 0 : std::min(rect.width, rect.height) * 0.12f, color);
}

void CanvasPainter::DrawText(const Engine::Node& node, const Engine::Rect& out, const Look& look) {
    const auto* label = node.GetComponent<Engine::Text>();
    if (!label || !label->Enabled() || label->text.empty() || IsPlaceholderOfFilledField(node)) return;
    TextStyle style;
    // Rounded to whole pixels after both scales: size 30 at a viewport scale of 0.5 gives 15, and
    // 8 when an appearance is at half size.
    style.pixelSize = static_cast<int>(std::lround(label->fontSize * viewport.scale * look.scale));
    style.color = Faded(label->color, look.alpha);
    style.alignment = label->alignment;
    // Judged on the label's own colour, not the faded one, so the shadow does not switch on or off
    // during an appearance.
    style.shadow = Luminance(label->color) > 0.65f;
    text.Draw(label->text, out, style);
}

void CanvasPainter::DrawField(const Engine::Node& node, const Engine::Rect& out, const Look& look) {
    // DrawNode calls this for nodes with an input field only, hence no null check; the label may
    // be missing and has fallbacks below.
    const auto* field = node.GetComponent<Engine::InputField>();
    if (!field->Enabled()) return;
    const auto* label = node.GetComponent<Engine::Text>();
    TextStyle style;
    style.bold = false;
    style.wrap = false;
    style.pixelSize =
        static_cast<int>(std::lround(label ? label->fontSize * viewport.scale * look.scale : out.height * 0.45f));
    style.color = Faded(label ? label->color : FieldTextColor, look.alpha);
    std::string shown;
    if (field->IsPassword()) {
        for (size_t i = Common::Utf8Length(field->GetText()); i > 0; --i) shown += PasswordMark;
    } else {
        shown = field->GetText();
    }
    const float padding = std::max(out.height * 0.18f, 4.0f);
    const float room = out.width - 2 * padding;
    const float width = static_cast<float>(text.LineWidth(shown, style.pixelSize, false));
    const float lineHeight = static_cast<float>(text.LineHeight(style.pixelSize, false));
    // A long text scrolls left so that its end, where typing happens, stays in view.
    const float x = out.x + padding - std::max(0.0f, width - room);
    const float y = std::round(out.y + (out.height - lineHeight) / 2);
    // Cuts off the part of a scrolled text that would stick out of the field.
    painter.SetClip(&out);
    // Drawn before the text so that the highlight lies behind it.
    if (field == state.focused && state.focusedAllSelected && width > 0)
        painter.FillRect({x - 2, y, width + 4, lineHeight}, SelectionColor);
    text.DrawLine(shown, std::round(x), y, style);
    // On for the first 0.6 of every second, off for the rest.
    const bool caretOn = std::fmod(now, 1.0) < 0.6;
    if (field == state.focused && caretOn) {
        const float caretWidth = std::max(2.0f, style.pixelSize / 12.0f);
        painter.FillRect({x + width + 1, y + lineHeight * 0.1f, caretWidth, lineHeight * 0.8f}, style.color);
    }
    // Puts the clip back to the canvas area; otherwise the nodes that follow would be cut to this
    // field.
    const Engine::Rect area = viewport.CanvasArea();
    painter.SetClip(&area);
}

}  // namespace Desktop
