/*
 * Models the village's houses from coloured primitives, one look per level, and the damage that
 * goes with them. BuildSlotLooks and BuildDamageLooks create an inactive child node per level and
 * hand it to a fresh Builder, which the building functions fill with parts. Sizes come from
 * ShapeOf, so walls, roof, windows and damage of one level agree with each other. Coordinates are
 * local to the look: the house is centred on x and z, the ground is y = 0 and the front faces -z.
 * Details that belong on the street's side are mirrored through the Builder's `street` sign.
 */
#include "scenes/VillageLooks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "engine/Model.h"
#include "engine/Node.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Primitive;
using Engine::Vec3;

constexpr float FloorHeight = 1.4f;
// Distance of both columns of houses from x = 0; SlotPosition adds the sign.
constexpr float ColumnX = 5.2f;
// The rows' depths: far enough apart that a two-floor house stays under the shop front and
// roof of the house behind it, the back row as far back as the view allows.
constexpr float RowZ[] = {0, 9.5f, 21.6f};
// Turns a horizontal run into the length of a 45-degree slope, and half a diagonal into the side
// of its square.
constexpr float Sqrt2 = std::numbers::sqrt2_v<float>;

constexpr Color White{0.98f, 0.97f, 0.93f, 1};
constexpr Color Glass{0.56f, 0.82f, 0.97f, 1};
constexpr Color Wood{0.62f, 0.4f, 0.22f, 1};
constexpr Color DarkWood{0.42f, 0.26f, 0.15f, 1};
constexpr Color Leaf{0.32f, 0.74f, 0.3f, 1};
constexpr Color DarkLeaf{0.2f, 0.58f, 0.25f, 1};
constexpr Color Gold{1, 0.82f, 0.15f, 1};
constexpr Color Stone{0.74f, 0.72f, 0.7f, 1};
constexpr Color Brick{0.78f, 0.42f, 0.34f, 1};
constexpr Color Soil{0.55f, 0.36f, 0.22f, 1};
constexpr Color Red{0.92f, 0.22f, 0.2f, 1};
constexpr Color Orange{1, 0.6f, 0.1f, 1};
constexpr Color Yellow{1, 0.88f, 0.25f, 1};
constexpr Color Smoke{0.95f, 0.95f, 0.97f, 0.85f};

float AsFloat(int32_t count) { return static_cast<float>(count); }

Color Lighter(Color c, float by) { return {c.r + (1 - c.r) * by, c.g + (1 - c.g) * by, c.b + (1 - c.b) * by, c.a}; }

// The house of one level: it widens with the level and gains a floor every second level.
struct Shape {
    float width;
    float depth;
    int32_t floors;
    // Height at which the walls end and the roof begins.
    float wallTop;
    // Negative, because the house is centred on z = 0; subtracting from it moves a part out
    // towards the viewer.
    float Front() const { return -depth / 2; }
};

// Integer division gives floors 1, 1, 2, 2, 3 for levels 1 to 5. Level 1 is 3.4 wide with walls up
// to 1.4; level 5 is 4.28 wide, 4.0 deep, with walls up to 4.2.
Shape ShapeOf(int32_t level) {
    const int32_t floors = (level + 1) / 2;
    return {3.4f + 0.22f * AsFloat(level - 1), 3.2f + 0.2f * AsFloat(level - 1), floors, FloorHeight * AsFloat(floors)};
}

// Adds numbered parts to one look; `street` is +1 when the street lies towards +x.
class Builder {
public:
    // Keeps a reference to the look, so the node has to outlive the builder.
    Builder(Engine::Node& look, float street) : street(street), look(look) {}

    // Numbers run per name from 1, as a missing map entry starts at 0 and is raised before use:
    // "Floor1", "Floor2", "Band1". `at` is the part's centre, not its foot, which is why heights
    // below are often half a size.
    Engine::Node& Add(const std::string& name, Primitive primitive, Color color, Vec3 size, Vec3 at, Vec3 euler = {}) {
        Engine::Node& node = *look.CreateChild(name + std::to_string(++counts[name]));
        node.AddComponent<Engine::Model>(primitive, color, size);
        node.SetLocalPosition(at);
        if (!(euler == Vec3{})) node.SetLocalEulerAngles(euler);
        return node;
    }
    Engine::Node& Box(const std::string& name, Color color, Vec3 size, Vec3 at, Vec3 euler = {}) {
        return Add(name, Primitive::Cube, color, size, at, euler);
    }
    Engine::Node& Ball(const std::string& name, Color color, Vec3 size, Vec3 at) {
        return Add(name, Primitive::Sphere, color, size, at);
    }

    const float street;

private:
    Engine::Node& look;
    std::map<std::string, int> counts;
};

// Walls floor by floor with a white band between floors.
void Walls(Builder& b, const Shape& s, Color walls) {
    for (int32_t floor = 0; floor < s.floors; ++floor) {
        // The half added to the floor number centres the box in its storey: floor 1 sits at 2.1
        // and fills 1.4 to 2.8. Odd floors are a little lighter.
        b.Box("Floor", floor % 2 ? Lighter(walls, 0.18f) : walls, {s.width, FloorHeight, s.depth},
              {0, FloorHeight * (AsFloat(floor) + 0.5f), 0});
        // The band covers the joint with the floor below, so the ground floor has none. Its centre
        // lies half its thickness out, which puts its back against the wall.
        if (floor > 0)
            b.Box("Band", White, {s.width + 0.04f, 0.14f, 0.06f}, {0, FloorHeight * AsFloat(floor), s.Front() - 0.03f});
    }
}

// A window on the front (side 0) or on the wall facing the street (side 1).
void Window(Builder& b, const Shape& s, float along, float y, bool onSide, bool flowers) {
    const float out = 0.04f;
    // `along` runs on x for the front and on z for the side wall. The glass is smaller than the
    // frame and 0.03 further out, so the frame shows as a border around it. Flowers are drawn on
    // front windows only.
    if (!onSide) {
        b.Box("WindowFrame", White, {0.78f, 0.86f, 0.05f}, {along, y, s.Front() - out});
        b.Box("WindowGlass", Glass, {0.58f, 0.66f, 0.05f}, {along, y, s.Front() - out - 0.03f});
        if (flowers) {
            b.Box("FlowerBox", Wood, {0.86f, 0.2f, 0.26f}, {along, y - 0.52f, s.Front() - 0.15f});
            b.Ball("Flower", Color{1, 0.45f, 0.65f, 1}, {0.22f, 0.2f, 0.22f},
                   {along - 0.22f, y - 0.36f, s.Front() - 0.17f});
            b.Ball("Flower", Color{1, 0.9f, 0.3f, 1}, {0.22f, 0.2f, 0.22f},
                   {along + 0.22f, y - 0.36f, s.Front() - 0.17f});
        }
        return;
    }
    // The `street` sign picks the wall and also pushes the glass outwards; width and thickness
    // swap axes compared with the front.
    const float x = b.street * (s.width / 2 + out);
    b.Box("WindowFrame", White, {0.05f, 0.86f, 0.78f}, {x, y, along});
    b.Box("WindowGlass", Glass, {0.05f, 0.66f, 0.58f}, {x + b.street * 0.03f, y, along});
}

// Each floor gets two front windows and one on the street side. `groundFront` false leaves the
// ground floor's front bare. Flower boxes need an upper floor, so they first appear at level 3.
void Windows(Builder& b, const Shape& s, int32_t level, bool groundFront) {
    // Keeps window centres 0.75 in from the corners. At level 1 that is 1.7 - 0.75 = 0.95, so the
    // 0.78 wide frame begins at 0.56, just clear of a centred door frame that ends at 0.5.
    const float spread = s.width / 2 - 0.75f;
    for (int32_t floor = 0; floor < s.floors; ++floor) {
        const float y = FloorHeight * (AsFloat(floor) + 0.55f);
        if (floor > 0 || groundFront) {
            Window(b, s, -spread, y, false, level >= 2 && floor > 0);
            Window(b, s, spread, y, false, level >= 2 && floor > 0);
        }
        Window(b, s, 0, y, true, false);
    }
}

// Frame, door and knob step outwards so that none is hidden by the one behind. Both boxes are
// centred at half their height and so stand on the ground.
void Door(Builder& b, const Shape& s, float along, Color color) {
    b.Box("DoorFrame", White, {1.0f, 1.38f, 0.05f}, {along, 0.69f, s.Front() - 0.03f});
    b.Box("Door", color, {0.8f, 1.24f, 0.05f}, {along, 0.62f, s.Front() - 0.06f});
    b.Ball("DoorKnob", Gold, {0.12f, 0.12f, 0.12f}, {along + 0.25f, 0.62f, s.Front() - 0.1f});
}

// A pitched roof with its ridge front to back: a gable filled in the wall colour under two
// slabs. Returns the height of the ridge.
float GableRoof(Builder& b, const Shape& s, Color gable, Color roof) {
    // The gable is a square turned 45 degrees. With a side of half * Sqrt2 its diagonal equals the
    // house's width, so its side corners meet the tops of the walls and its peak is `half` above
    // them. Level 1: side 2.40, peak at 1.4 + 1.7 = 3.1.
    const float half = s.width / 2;
    const float overhang = 0.35f, thick = 0.2f;
    const float base = s.wallTop;
    // Its lower half lies inside the walls, matching them face for face.
    b.Box("Gable", gable, {half * Sqrt2, half * Sqrt2, s.depth}, {0, base, 0}, {0, 0, 45});
    // Slope length from the ridge to the eave, which hangs `overhang` beyond the wall and equally
    // far below its top: at level 1, 2.05 * Sqrt2 = 2.90.
    const float length = (half + overhang) * Sqrt2;
    // Half the slab's thickness along the slope's normal, split equally over x and y. Without it
    // the slab would be sunk halfway into the gable.
    const float lift = thick / 2 / Sqrt2;
    for (const float side : {1.0f, -1.0f}) {
        // Centred midway between the ridge at (0, half) and the eave at (half + overhang,
        // -overhang), then lifted. `side` mirrors both the position and the tilt.
        b.Box("RoofSlab", roof, {length, thick, s.depth + 2 * overhang},
              {side * ((half + overhang) / 2 + lift), base + (half - overhang) / 2 + lift, 0}, {0, 0, -45 * side});
    }
    // The cylinder is turned to lie along z and covers the notch left open between the slabs'
    // square upper ends.
    b.Add("Ridge", Primitive::Cylinder, Lighter(roof, 0.25f), {0.3f, s.depth + 2 * overhang, 0.3f},
          {0, base + half + thick * 0.55f, 0}, {90, 0, 0});
    b.Box("GableWindow", White, {0.6f, 0.6f, 0.05f}, {0, base + half * 0.4f, s.Front() - 0.04f}, {0, 0, 45});
    b.Box("GableGlass", Glass, {0.42f, 0.42f, 0.05f}, {0, base + half * 0.4f, s.Front() - 0.07f}, {0, 0, 45});
    return base + half + thick;
}

// A flat roof with a low parapet; returns its top.
float FlatRoof(Builder& b, const Shape& s, Color roof) {
    b.Box("Roof", roof, {s.width + 0.3f, 0.3f, s.depth + 0.3f}, {0, s.wallTop + 0.15f, 0});
    b.Box("Parapet", Lighter(roof, 0.3f), {s.width + 0.34f, 0.2f, 0.12f}, {0, s.wallTop + 0.4f, s.Front() - 0.1f});
    // This is the top of the slab, where roof ornaments stand; the parapet along the front edge
    // rises 0.2 higher.
    return s.wallTop + 0.3f;
}

// Fits GableRoof only: at a 45-degree pitch the slope drops by as much as x moves away from the
// ridge.
void Chimney(Builder& b, const Shape& s, float x, float z, bool smoking) {
    const float half = s.width / 2;
    // For the level 1 bakery x is 0.748 from the middle, so the slope there is at 1.4 + 1.7 -
    // 0.748 = 2.352.
    const float surface = s.wallTop + half - std::fabs(x);
    // The shaft reaches from 0.2 below the slope to 1.1 above it, so its foot stays buried on the
    // downhill side too.
    b.Box("Chimney", Brick, {0.5f, 1.3f, 0.5f}, {x, surface + 0.45f, z});
    b.Box("ChimneyTop", Lighter(Brick, 0.2f), {0.62f, 0.16f, 0.62f}, {x, surface + 1.12f, z});
    if (!smoking) return;
    b.Ball("Smoke", Smoke, {0.55f, 0.5f, 0.55f}, {x, surface + 1.55f, z});
    b.Ball("Smoke", Smoke, {0.75f, 0.65f, 0.75f}, {x + 0.25f, surface + 2.1f, z});
}

// A striped awning leaning out over the shop front.
void Awning(Builder& b, const Shape& s, float along, float width, Color a, Color c) {
    // An odd number gives both ends colour `a`.
    constexpr int Stripes = 5;
    const float stripe = width / Stripes;
    for (int i = 0; i < Stripes; ++i) {
        // Stripes are laid side by side from the left end. With `along` 0 and width 3.06 each is
        // 0.612 wide, and the first is centred at -1.53 + 0.306 = -1.224.
        b.Box("Awning", i % 2 ? c : a, {stripe, 0.08f, 1.1f},
              {along - width / 2 + stripe * (AsFloat(i) + 0.5f), 1.52f, s.Front() - 0.48f}, {-28, 0, 0});
    }
}

// The white edge is larger than the board and lies 0.04 behind it, so it shows as a rim.
void Sign(Builder& b, const Shape& s, float y, Color board) {
    b.Box("SignBoard", board, {1.3f, 0.5f, 0.08f}, {0, y, s.Front() - 0.1f});
    b.Box("SignEdge", White, {1.44f, 0.62f, 0.06f}, {0, y, s.Front() - 0.06f});
}

// `at` is the foot of the trunk. Sizes and heights follow `scale`, while the small crown's shift
// of 0.2 to the side and front stays fixed.
void Tree(Builder& b, Vec3 at, float scale) {
    b.Add("TreeTrunk", Primitive::Cylinder, DarkWood, Vec3{0.3f, 1.1f, 0.3f} * scale, at + Vec3{0, 0.55f * scale, 0});
    b.Ball("TreeCrown", Leaf, Vec3{1.4f, 1.3f, 1.4f} * scale, at + Vec3{0, 1.55f * scale, 0});
    b.Ball("TreeCrown", Lighter(Leaf, 0.15f), Vec3{0.8f, 0.7f, 0.8f} * scale, at + Vec3{-0.2f, 2.1f * scale, -0.2f});
}

// `at` is on the ground. The blossoms sit on the front half of the ball, where the viewer sees
// them.
void Bush(Builder& b, Vec3 at, Color flowers) {
    b.Ball("Bush", DarkLeaf, {0.9f, 0.7f, 0.9f}, at + Vec3{0, 0.3f, 0});
    b.Ball("Blossom", flowers, {0.2f, 0.2f, 0.2f}, at + Vec3{0.15f, 0.62f, -0.3f});
    b.Ball("Blossom", flowers, {0.2f, 0.2f, 0.2f}, at + Vec3{-0.25f, 0.5f, -0.32f});
}

// A crate of round produce.
void Crate(Builder& b, Vec3 at, Color produce) {
    b.Box("Crate", Wood, {0.8f, 0.4f, 0.6f}, at + Vec3{0, 0.2f, 0});
    b.Box("CrateSlat", DarkWood, {0.82f, 0.08f, 0.04f}, at + Vec3{0, 0.2f, -0.32f});
    // Balls at x -0.24, 0 and 0.24, their lower part sunk below the crate's top at 0.4, so they
    // seem to lie in it.
    for (int i = 0; i < 3; ++i)
        b.Ball("Produce", produce, {0.26f, 0.26f, 0.26f}, at + Vec3{-0.24f + 0.24f * AsFloat(i), 0.46f, -0.08f});
}

void GoldenFlag(Builder& b, Vec3 at) {
    b.Add("FlagPole", Primitive::Cylinder, White, {0.08f, 1.4f, 0.08f}, at + Vec3{0, 0.7f, 0});
    // The cloth starts 0.02 from the pole's axis, inside the pole's radius of 0.04, so the two
    // touch.
    b.Box("Flag", Gold, {0.7f, 0.45f, 0.04f}, at + Vec3{0.37f, 1.15f, 0});
}

// Unlike the other buildings it calls neither Door nor Windows: the barn door fills the middle of
// the ground floor's front, so windows are placed one by one, in the middle of each upper floor
// and once on the side.
void Farm(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color barn{0.86f, 0.24f, 0.2f, 1};
    Walls(b, s, barn);
    // The barn door with its white cross.
    b.Box("BarnDoor", Lighter(barn, 0.1f), {1.5f, 1.4f, 0.05f}, {0, 0.7f, s.Front() - 0.04f});
    b.Box("BarnTrim", White, {1.7f, 0.12f, 0.05f}, {0, 0.7f, s.Front() - 0.07f}, {0, 0, 40});
    b.Box("BarnTrim", White, {1.7f, 0.12f, 0.05f}, {0, 0.7f, s.Front() - 0.07f}, {0, 0, -40});
    b.Box("BarnTrim", White, {1.6f, 0.12f, 0.05f}, {0, 1.42f, s.Front() - 0.06f});
    for (int32_t floor = 1; floor < s.floors; ++floor)
        Window(b, s, 0, FloorHeight * (AsFloat(floor) + 0.55f), false, true);
    Window(b, s, 0, FloorHeight * 0.55f, true, false);
    const float top = GableRoof(b, s, barn, Color{0.5f, 0.34f, 0.3f, 1});
    // Field rows in front, beyond the lane, one more every level.
    const float fieldX = -b.street * 0.2f;
    for (int32_t row = 0; row < level; ++row) {
        // Rows start 3.95 in front of the centre and step towards the viewer; the fifth lies at
        // -5.95.
        const float z = -3.95f - 0.5f * AsFloat(row);
        b.Box("FieldRow", Soil, {3.0f, 0.2f, 0.34f}, {fieldX, 0.1f, z});
        for (int32_t plant = 0; plant < 4; ++plant) {
            // From level 4 the second and fourth rows are orange.
            const Color crop = level >= 4 && row % 2 == 1 ? Orange : Leaf;
            b.Ball("Crop", crop, {0.3f, 0.28f, 0.3f}, {fieldX - 1.05f + 0.7f * AsFloat(plant), 0.3f, z});
        }
    }
    if (level >= 2) {
        // The silo's foot. Its radius is 0.55, so that offset lets it touch the wall on the
        // street's side, near the back.
        const Vec3 silo{b.street * (s.width / 2 + 0.55f), 0, s.depth / 2 - 0.3f};
        const float h = 2.2f + 0.5f * AsFloat(level);
        b.Add("Silo", Primitive::Cylinder, Color{0.85f, 0.85f, 0.8f, 1}, {1.1f, h, 1.1f}, silo + Vec3{0, h / 2, 0});
        // Centred on the cylinder's top, so only the upper half of the ball shows as a dome.
        b.Ball("SiloDome", Color{0.4f, 0.55f, 0.8f, 1}, {1.14f, 0.9f, 1.14f}, silo + Vec3{0, h, 0});
    }
    if (level >= 3) {
        // One bale at level 3, three at level 5, each lying on its side with its centre one radius
        // above the ground.
        for (int i = 0; i < level - 2; ++i)
            b.Add("HayBale", Primitive::Cylinder, Yellow, {0.7f, 0.8f, 0.7f},
                  {b.street * (s.width / 2 + 0.5f), 0.35f, s.Front() + 0.4f + 0.85f * AsFloat(i)}, {0, 0, 90});
    }
    if (level >= 4) Tree(b, {-b.street * (s.width / 2 - 0.2f), 0, s.depth / 2 + 1.0f}, 1.1f);
    if (level >= 5) b.Ball("Weathervane", Gold, {0.35f, 0.35f, 0.35f}, {0, top + 0.3f, 0});
}

void Bakery(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color walls{1, 0.86f, 0.68f, 1};
    Walls(b, s, walls);
    Door(b, s, 0, Color{0.62f, 0.3f, 0.22f, 1});
    Windows(b, s, level, true);
    GableRoof(b, s, walls, Color{0.55f, 0.3f, 0.18f, 1});
    // The minus puts the chimney on the slope away from the street.
    Chimney(b, s, -b.street * s.width * 0.22f, s.depth * 0.15f, true);
    if (level >= 2) Awning(b, s, 0, s.width * 0.9f, Red, White);
    if (level >= 3) {
        // Height 2.2 lies on the second floor, which spans 1.4 to 2.8 and first exists at level 3.
        // There the rim ends at 0.72, just inside the window frames that begin at 0.78.
        Sign(b, s, 2.2f, Color{0.96f, 0.6f, 0.3f, 1});
        b.Ball("Loaf", Color{0.85f, 0.55f, 0.25f, 1}, {0.9f, 0.4f, 0.3f}, {0, 2.22f, s.Front() - 0.2f});
    }
    if (level >= 4) {
        // A bread stand by the door.
        const Vec3 stand{b.street * (s.width / 2 - 0.3f), 0, s.Front() - 1.2f};
        b.Box("Stand", Wood, {1.1f, 0.7f, 0.6f}, stand + Vec3{0, 0.35f, 0});
        for (int i = 0; i < 3; ++i)
            b.Ball("Bun", Color{0.9f, 0.62f, 0.3f, 1}, {0.32f, 0.22f, 0.32f},
                   stand + Vec3{-0.35f + 0.35f * AsFloat(i), 0.78f, 0});
    }
    // wallTop + width / 2 is the gable's peak, so this and the flags of the other shops depend on
    // the pitch in GableRoof.
    if (level >= 5) b.Ball("GoldenBun", Gold, {0.55f, 0.4f, 0.55f}, {0, s.wallTop + s.width / 2 + 0.5f, 0});
}

void Greengrocer(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color walls{0.78f, 0.93f, 0.6f, 1};
    Walls(b, s, walls);
    Door(b, s, 0, Color{0.3f, 0.55f, 0.3f, 1});
    Windows(b, s, level, true);
    GableRoof(b, s, walls, Color{0.93f, 0.47f, 0.25f, 1});
    Awning(b, s, 0, s.width * 0.9f, Color{0.25f, 0.65f, 0.3f, 1}, White);
    // One colour per crate, indexed up to level - 1, so `level` must not exceed 5.
    const Color produce[] = {Red, Orange, Color{0.45f, 0.8f, 0.25f, 1}, Color{0.6f, 0.3f, 0.75f, 1}, Yellow};
    for (int32_t i = 0; i < level; ++i) {
        // Crates alternate left and right and move outwards in pairs: after the factor 0.8 the
        // first four stand at -0.72, 0.72, -1.44 and 1.44.
        const float x = (i % 2 ? 1.0f : -1.0f) * (0.9f + 0.9f * AsFloat(i / 2));
        // The fifth crate starts a third pair and is pulled 0.7 further forward.
        Crate(b, {x * 0.8f, 0, s.Front() - 1.0f - (i >= 4 ? 0.7f : 0.0f)}, produce[i]);
    }
    if (level >= 3) {
        b.Ball("Apple", Red, {0.75f, 0.7f, 0.4f}, {0, 2.2f, s.Front() - 0.15f});
        b.Ball("AppleLeaf", Leaf, {0.35f, 0.18f, 0.1f}, {0.2f, 2.6f, s.Front() - 0.17f});
    }
    if (level >= 2) Chimney(b, s, b.street * s.width * 0.22f, s.depth * 0.2f, false);
    if (level >= 5) GoldenFlag(b, {0, s.wallTop + s.width / 2 + 0.2f, 0});
}

void FishMarket(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color walls{0.62f, 0.84f, 0.98f, 1};
    Walls(b, s, walls);
    Door(b, s, 0, Color{0.2f, 0.4f, 0.75f, 1});
    Windows(b, s, level, true);
    GableRoof(b, s, walls, Color{0.2f, 0.36f, 0.72f, 1});
    const Color fish{0.55f, 0.62f, 0.75f, 1};
    if (level >= 2) Awning(b, s, 0, s.width * 0.9f, Color{0.2f, 0.45f, 0.85f, 1}, White);
    // Crates of fish on ice, one more per level.
    for (int32_t i = 0; i < level; ++i) {
        // Laid out as at the greengrocer but closer to the middle: -0.6, 0.6, -1.32, 1.32, then
        // -2.04 in front.
        const float x = (i % 2 ? 1.0f : -1.0f) * (0.75f + 0.9f * AsFloat(i / 2));
        const Vec3 at{x * 0.8f, 0, s.Front() - 1.0f - (i >= 4 ? 0.7f : 0.0f)};
        b.Box("IceCrate", White, {0.8f, 0.4f, 0.6f}, at + Vec3{0, 0.2f, 0});
        b.Ball("Fish", fish, {0.6f, 0.16f, 0.22f}, at + Vec3{0, 0.44f, -0.05f});
    }
    if (level >= 3) {
        // The fish sign: a body and a tail.
        b.Ball("SignFish", Color{1, 0.55f, 0.3f, 1}, {1.0f, 0.5f, 0.14f}, {0, 2.2f, s.Front() - 0.14f});
        // The quarter turn points the cone's tip into the body and leaves its wide end outside as
        // the fin.
        b.Add("SignFishTail", Primitive::Cone, Color{1, 0.55f, 0.3f, 1}, {0.45f, 0.45f, 0.1f},
              {0.62f, 2.2f, s.Front() - 0.14f}, {0, 0, 90});
        b.Ball("SignFishEye", White, {0.1f, 0.1f, 0.04f}, {-0.25f, 2.27f, s.Front() - 0.23f});
    }
    if (level >= 4) {
        // The barrels stand along the side wall that faces the street, going back from the front
        // corner.
        for (int i = 0; i < 2; ++i)
            b.Add("Barrel", Primitive::Cylinder, Wood, {0.6f, 0.8f, 0.6f},
                  {b.street * (s.width / 2 + 0.45f), 0.4f, s.Front() + 0.5f + 0.7f * AsFloat(i)});
    }
    if (level >= 5) GoldenFlag(b, {0, s.wallTop + s.width / 2 + 0.2f, 0});
}

void JuiceBar(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color walls{1, 0.72f, 0.84f, 1};
    Walls(b, s, walls);
    Door(b, s, 0, Color{0.95f, 0.45f, 0.6f, 1});
    Windows(b, s, level, true);
    // The flat roof gives the orange a level place; the ornaments below measure from the height
    // returned here.
    const float top = FlatRoof(b, s, Color{0.98f, 0.55f, 0.7f, 1});
    // The giant orange on the roof grows with the bar, a straw in it.
    const float r = 0.75f + 0.1f * AsFloat(level);
    // The radius `r` grows from 0.85 at level 1 to 1.25 at level 5. Centring at 0.9 of it sinks
    // the ball slightly into the roof, so it does not rest on a single point.
    b.Ball("GiantOrange", Orange, {2 * r, 2 * r, 2 * r}, {0, top + r * 0.9f, 0});
    b.Ball("OrangeLeaf", Leaf, {0.5f, 0.16f, 0.3f}, {0.1f, top + r * 1.85f, 0});
    b.Add("Straw", Primitive::Cylinder, Color{0.3f, 0.75f, 0.95f, 1}, {0.14f, 1.4f, 0.14f},
          {r * 0.45f, top + r * 1.9f, 0}, {0, 0, -20});
    Awning(b, s, 0, s.width * 0.9f, Yellow, Color{1, 0.45f, 0.6f, 1});
    // Parasol tables in front, one per level above the first.
    for (int32_t i = 0; i < level - 1 && i < 3; ++i) {
        // Tables fill from the left at x -1.4, 0 and 1.4. Level 4 has all three and level 5 adds
        // none.
        const Vec3 at{(AsFloat(i) - 1) * 1.4f, 0, s.Front() - 1.3f};
        b.Add("Table", Primitive::Cylinder, White, {0.6f, 0.5f, 0.6f}, at + Vec3{0, 0.25f, 0});
        b.Add("ParasolPole", Primitive::Cylinder, White, {0.06f, 1.6f, 0.06f}, at + Vec3{0, 0.8f, 0});
        b.Add("Parasol", Primitive::Cone, i % 2 ? Color{0.3f, 0.8f, 0.5f, 1} : Yellow, {1.3f, 0.45f, 1.3f},
              at + Vec3{0, 1.7f, 0});
    }
    if (level >= 5) b.Ball("GoldenCherry", Gold, {0.4f, 0.4f, 0.4f}, {-r * 0.3f, top + r * 1.95f, 0});
}

void TownHall(Builder& b, int32_t level) {
    const Shape s = ShapeOf(level);
    const Color walls{0.97f, 0.93f, 0.82f, 1};
    const Color roof{0.5f, 0.38f, 0.78f, 1};
    Walls(b, s, walls);
    Door(b, s, 0, Color{0.45f, 0.3f, 0.6f, 1});
    Windows(b, s, level, true);
    GableRoof(b, s, walls, roof);
    // Steps, and columns from level 2.
    b.Box("Step", Stone, {1.6f, 0.14f, 0.5f}, {0, 0.07f, s.Front() - 0.3f});
    if (level >= 2) {
        // The columns stand just outside the door frame, and the portico's underside at 1.57 meets
        // their tops at 1.6.
        for (const float x : {-0.7f, 0.7f})
            b.Add("Column", Primitive::Cylinder, White, {0.28f, 1.6f, 0.28f}, {x, 0.8f, s.Front() - 0.35f});
        b.Box("Portico", White, {1.9f, 0.22f, 0.6f}, {0, 1.68f, s.Front() - 0.3f});
    }
    // The clock tower rises out of the roof's back, taller every level.
    const float towerW = 1.2f + 0.08f * AsFloat(level);
    // Measured from the gable's peak, so the tower clears the roof at each level: at level 1 the
    // peak is 3.1 and the tower ends at 4.1.
    const float towerTop = s.wallTop + s.width / 2 + 0.7f + 0.3f * AsFloat(level);
    // The tower starts at the top of the walls, as anything lower would be hidden inside the
    // house.
    const float towerBase = s.wallTop;
    const float towerZ = s.depth * 0.15f;
    b.Box("Tower", Lighter(walls, 0.3f), {towerW, towerTop - towerBase, towerW},
          {0, (towerTop + towerBase) / 2, towerZ});
    const float clockY = towerTop - 0.55f;
    // Rim, face and hands each lie a little further forward than the last. The discs are turned so
    // that their flat sides face the front.
    b.Add("ClockRim", Primitive::Cylinder, Gold, {0.92f, 0.05f, 0.92f}, {0, clockY, towerZ - towerW / 2 - 0.03f},
          {90, 0, 0});
    b.Add("ClockFace", Primitive::Cylinder, White, {0.76f, 0.05f, 0.76f}, {0, clockY, towerZ - towerW / 2 - 0.06f},
          {90, 0, 0});
    // Both hands are shifted by almost half their length, so they meet at the clock's centre;
    // together they show three o'clock.
    b.Box("ClockHand", DarkWood, {0.05f, 0.3f, 0.03f}, {0, clockY + 0.13f, towerZ - towerW / 2 - 0.1f});
    b.Box("ClockHand", DarkWood, {0.22f, 0.05f, 0.03f}, {0.09f, clockY, towerZ - towerW / 2 - 0.1f});
    // The cone is 1.3 + 0.1 * level high and centred half of that above the tower. `spireTop`
    // below repeats the full height, so change the two together.
    b.Add("Spire", Primitive::Cone, roof, {towerW + 0.3f, 1.3f + 0.1f * AsFloat(level), towerW + 0.3f},
          {0, towerTop + 0.65f + 0.05f * AsFloat(level), towerZ});
    const float spireTop = towerTop + 1.3f + 0.1f * AsFloat(level);
    if (level >= 3) b.Ball("SpireTip", Gold, {0.3f, 0.3f, 0.3f}, {0, spireTop, towerZ});
    if (level >= 4) {
        Bush(b, {-s.width / 2 + 0.1f, 0, s.Front() - 0.6f}, Color{1, 0.5f, 0.7f, 1});
        Bush(b, {s.width / 2 - 0.1f, 0, s.Front() - 0.6f}, Color{1, 0.5f, 0.7f, 1});
    }
    if (level >= 5) {
        b.Box("GoldBand", Gold, {towerW + 0.08f, 0.14f, towerW + 0.08f}, {0, towerTop - 0.05f, towerZ});
        b.Box("GoldBand", Gold, {towerW + 0.08f, 0.14f, towerW + 0.08f}, {0, clockY - 0.6f, towerZ});
    }
}

void BuildLook(Builder& b, int32_t slot, int32_t level) {
    // farm, bakery, greengrocer, fish market, juice bar, town hall: the configuration's order.
    switch (slot) {
        case 0:
            Farm(b, level);
            break;
        case 1:
            Bakery(b, level);
            break;
        case 2:
            Greengrocer(b, level);
            break;
        case 3:
            FishMarket(b, level);
            break;
        case 4:
            JuiceBar(b, level);
            break;
        // Slot 5, and also any number outside 0 to 4.
        default:
            TownHall(b, level);
            break;
    }
}

// Even slots stand on the -x side and have the street towards +x, odd slots the reverse.
// SlotPosition negates this sign to place the house.
float StreetSide(int32_t slot) { return slot % 2 == 0 ? 1.0f : -1.0f; }

// Cracks, boarded windows, a hole in the roof, rubble and grey smoke.
void BuildBroken(Builder& b, int32_t level) {
    // Builds no walls or roof: with the Shape of the same level, the parts fit over that level's
    // house.
    const Shape s = ShapeOf(level);
    const Color crack{0.2f, 0.16f, 0.14f, 1};
    const Color plank{0.5f, 0.36f, 0.24f, 1};
    const Color rubble{0.52f, 0.48f, 0.46f, 1};
    const Color ash{0.38f, 0.38f, 0.4f, 0.75f};
    // Far enough out to clear the window glass, whose face is 0.095 in front of the wall.
    const float front = s.Front() - 0.12f;
    b.Box("Crack", crack, {0.1f, 0.9f, 0.04f}, {-s.width * 0.3f, 1.0f, front}, {0, 0, 25});
    b.Box("Crack", crack, {0.1f, 0.7f, 0.04f}, {-s.width * 0.26f, 0.35f, front}, {0, 0, -20});
    for (int32_t floor = 0; floor < s.floors; ++floor) {
        const float y = FloorHeight * (AsFloat(floor) + 0.55f);
        // Same height and distance from the middle as in Windows, so the planks cross a window:
        // the right one on the ground floor, the left one above, and so on.
        const float x = (s.width / 2 - 0.75f) * (floor % 2 ? -1.0f : 1.0f);
        b.Box("Plank", plank, {1.1f, 0.18f, 0.05f}, {x, y + 0.1f, front - 0.02f}, {0, 0, 18});
        b.Box("Plank", plank, {1.1f, 0.18f, 0.05f}, {x, y - 0.15f, front - 0.04f}, {0, 0, -14});
    }
    const float half = s.width / 2;
    // Lies on the left slope of a 45-degree roof: at 0.45 of `half` from the ridge the slope is
    // 0.55 of `half` above the walls, and 0.12 more brings the patch up through the slab.
    b.Box("RoofHole", crack, {0.9f, 0.1f, 0.9f}, {-half * 0.45f, s.wallTop + half * 0.55f + 0.12f, 0}, {0, 0, 45});
    const Vec3 pile{half * 0.55f, 0, front - 0.6f};
    b.Box("Rubble", rubble, {0.7f, 0.45f, 0.6f}, pile + Vec3{0, 0.22f, 0}, {0, 20, 0});
    b.Box("Rubble", Lighter(rubble, 0.2f), {0.5f, 0.35f, 0.45f}, pile + Vec3{0.5f, 0.17f, -0.3f}, {0, -30, 15});
    b.Box("Rubble", Brick, {0.45f, 0.25f, 0.3f}, pile + Vec3{-0.45f, 0.12f, -0.25f}, {0, 40, 0});
    // One puff per level, each 0.75 higher and a further 0.2 larger, swinging left and right of
    // the hole.
    for (int32_t puff = 0; puff < level; ++puff)
        b.Ball("Smoke", ash, Vec3{0.9f, 0.8f, 0.9f} * (1 + 0.2f * AsFloat(puff)),
               {-half * 0.45f + 0.35f * (puff % 2 ? 1.0f : -1.0f), s.wallTop + half + 0.5f + 0.75f * AsFloat(puff), 0});
}

}  // namespace

// Two slots share a row: 0 and 1 at z 0, 2 and 3 at 9.5, 4 and 5 at 21.6. The clamp keeps other
// slot numbers within RowZ.
Engine::Vec3 SlotPosition(int32_t slot) { return {-ColumnX * StreetSide(slot), 0, RowZ[std::clamp(slot / 2, 0, 2)]}; }

// A point 1.6 up and 1.8 in front of the house's centre: slot 3 gives (5.2, 1.6, 7.7).
Engine::Vec3 FixPosition(int32_t slot) { return SlotPosition(slot) + Engine::Vec3{0, 1.6f, -1.8f}; }

// Entry i of the result is the look of level i + 1. All start inactive, so the caller has to
// switch on the one to show. The slot's own position is not set here.
std::vector<Engine::Node*> BuildSlotLooks(Engine::Node& slot, int32_t slotIndex) {
    std::vector<Engine::Node*> looks;
    for (int32_t level = 1; level <= LevelsPerSlot; ++level) {
        Engine::Node& look = *slot.CreateChild("Level" + std::to_string(level));
        // A new builder for each look restarts the part numbers, so the same part has the same
        // name at different levels where the order of building agrees.
        Builder builder(look, StreetSide(slotIndex));
        BuildLook(builder, slotIndex, level);
        look.SetActive(false);
        looks.push_back(&look);
    }
    return looks;
}

// Places the group itself at the slot, unlike BuildSlotLooks. Level 1 has no broken look, so the
// first child is "BrokenLevel2"; nothing is returned, and callers find a look through the group's
// children.
void BuildDamageLooks(Engine::Node& group, int32_t slotIndex) {
    group.SetLocalPosition(SlotPosition(slotIndex));
    for (int32_t level = 2; level <= LevelsPerSlot; ++level) {
        Engine::Node& look = *group.CreateChild("BrokenLevel" + std::to_string(level));
        Builder builder(look, StreetSide(slotIndex));
        BuildBroken(builder, level);
        look.SetActive(false);
    }
}

}  // namespace Scenes
