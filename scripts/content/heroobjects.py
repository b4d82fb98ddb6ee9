"""The dressing that comes with a hero: the layers of the start platform that a hero's catalogue
entry switches on (platform_layers), the shops and pharmacies the grandma walks through on the
milestone rows (milestone_layers), and the food cart (template FoodCart).

Layers, by the name a hero lists in its "additionalLocationLayersList":
  "Barbecue"   a grill with a neighbour seated by it, who is dismayed when it is hit (Basic)
  "Pharmacy"   a pharmacy kiosk with its flashing cross; on the 100 m milestone a pharmacy over
               the walking line hands the grandma a cart (Basic)
  "FoodCarts"  a cart waiting in front of the grandma, for her to push ahead of her
  "BellArch"   an arch with three bells: the tune 2, 3, 1 pops a coin, and 2 once more another
  "Ice"        an ice patch the hero slides off and falls on (Christmas)
  "Bakery"     on the 300 m milestone a bakery over the walking line (Christmas)

The platform's play area, as the game camera sees it at the start, runs from x -6 to the first
row at 1.5 and from z -4.5 to 4.5 (+z is to the left on the screen); the grandma starts at the
origin facing +x, the hero beside her at z 1.6. Everything here stays inside that view, off her
line, except the cart, which waits on it. Bodies that the fist must touch are dynamic without
gravity (the platform has no floor to stand on) and stay at their height.
"""

from content.actors import go, state, track
from content.common import Look, box, prim, sphere
from content.palette import (CARROT, COAL, FIR, FLOWER_RED, FLOWER_WHITE, FLOWER_YELLOW,
                             GARLAND_GREEN, GARLAND_RED, GOLD, GOLD_DARK, ICE, LEAF, METAL,
                             METAL_LIGHT, PAINT_GREEN, RED, SNOW, SNOW_BLUE, TERRACOTTA, TRUNK,
                             WARM_BULB, WHITE, WOOD)

CROSS_GREEN = "#22c55e"
CROSS_RED = "#ef3b3b"
CHEF_BLUE = "#3b5bd9"
SKIN = "#f2c29b"
BREAD = "#d9974a"
MEAT = "#9a4a2e"
FLAME = "#ff9a2e"
GRILL = "#3d3a44"


def obj(name, look=None, components=(), children=(), position=None, rotation=None, active=None, tag=None):
    out = {"name": name}
    if tag:
        out["tag"] = tag
    if active is not None:
        out["active"] = active
    transform = {}
    if position is not None:
        transform["position"] = list(position)
    if rotation is not None:
        transform["rotation"] = list(rotation)
    if transform:
        out["transform"] = transform
    if components:
        out["components"] = list(components)
    out["children"] = (look.children() if look else []) + list(children)
    return out


def floating_body(mass=1.0, drag=3.0, turn=True):
    """A dynamic body that keeps its height: pushed, it slides and (with turn) spins about y."""
    return {"type": "Rigidbody", "fields": {
        "mass": mass, "drag": drag, "angularDrag": 4.0, "useGravity": False, "freezePositionY": True,
        "freezeRotationX": True, "freezeRotationY": not turn, "freezeRotationZ": True}}


def box_collider(size, centre, trigger=False):
    fields = {"center": list(centre), "size": list(size)}
    if trigger:
        fields["isTrigger"] = True
    return {"type": "BoxCollider", "fields": fields}


def hit_sound(pitch):
    return obj("HitSound", components=[{"type": "AudioSource", "fields": {
        "clip": "sounds/hit.wav", "pitch": pitch, "playOnAwake": False}}])


# ---- the food cart --------------------------------------------------------------------------


def food_cart():
    """A market cart, 1 long along x with its handle toward -x, where the grandma walks up to
    it; its goods change with the location."""
    look = Look()
    look.add("Box", WOOD, box((0.05, 0.55, 0), (0.8, 0.36, 0.7)))
    look.add("Trim", RED, box((0.05, 0.76, 0), (0.84, 0.06, 0.74)))
    look.add("Wheels", COAL, prim("Cylinder", (0.25, 0.2, 0.37), (0.4, 0.04, 0.4), (90, 0, 0)))
    look.add("Wheels", COAL, prim("Cylinder", (0.25, 0.2, -0.37), (0.4, 0.04, 0.4), (90, 0, 0)))
    look.add("Trim", RED, box((-0.45, 0.85, 0), (0.08, 0.08, 0.6)))
    look.add("Trim", RED, box((-0.38, 0.72, 0.28), (0.2, 0.06, 0.06), (0, 0, 30)))
    look.add("Trim", RED, box((-0.38, 0.72, -0.28), (0.2, 0.06, 0.06), (0, 0, 30)))
    basic = Look()
    for k, (x, z) in enumerate(((-0.15, -0.18), (0.1, 0.15), (0.3, -0.12), (-0.1, 0.2))):
        basic.add("Apples", FLOWER_RED, sphere((x, 0.86, z), 0.22))
    basic.add("Melon", LEAF, prim("Sphere", (0.2, 0.9, 0.05), (0.34, 0.28, 0.28)))
    basic.add("Bananas", FLOWER_YELLOW, prim("Capsule", (-0.05, 0.86, -0.05), (0.12, 0.2, 0.12), (0, 0, 90)))
    xmas = Look()
    xmas.add("GiftRed", GARLAND_RED, box((-0.12, 0.9, 0.12), (0.3, 0.28, 0.3)))
    xmas.add("GiftGreen", GARLAND_GREEN, box((0.18, 0.88, -0.12), (0.28, 0.24, 0.28), (0, 25, 0)))
    xmas.add("Ribbon", GOLD, box((-0.12, 0.9, 0.12), (0.32, 0.3, 0.06)))
    xmas.add("Fir", FIR, prim("Cone", (0.25, 1.05, 0.2), (0.26, 0.4, 0.26)))
    xmas.add("Snow", SNOW, box((0.05, 0.78, 0), (0.78, 0.04, 0.66)))
    groups = ["./" + g for g in look.order]
    cart = {
        "name": "FoodCart",
        "tag": "FoodCart",
        "components": [
            floating_body(mass=1.0, drag=2.5),
            box_collider((1.0, 1.0, 0.8), (0, 0.5, 0)),
            {"type": "FoodCartController"},
            {"type": "LifeTimeGameObject", "enabled": False, "fields": {
                "lifetime": 3, "lifetimeThresholdPercent": 0.5, "ModelMeshRender": groups[0],
                "AdditionaModelMeshRendersList": groups[1:], "colliders": ["."]}},
        ],
        "children": look.children() + [{"name": "Locations", "children": [
            {"name": "Basic", "children": basic.children()},
            {"name": "Christmas", "active": False, "children": xmas.children()}]}],
    }
    for g in cart["children"]:
        if g["name"] in look.order:
            for c in g["components"]:
                if c["type"] == "MeshRenderer":
                    c["fields"]["materials"][0]["mode"] = "Transparent"
    return cart


# ---- the barbecue and its neighbour ---------------------------------------------------------


def grill_look():
    look = Look()
    look.add("Kettle", GRILL, prim("Sphere", (0, 0.85, 0), (0.9, 0.5, 0.9)))
    look.add("Legs", METAL, box((0.25, 0.35, 0.25), (0.06, 0.7, 0.06)))
    look.add("Legs", METAL, box((-0.25, 0.35, 0.25), (0.06, 0.7, 0.06)))
    look.add("Legs", METAL, box((0, 0.35, -0.3), (0.06, 0.7, 0.06)))
    look.add("Rack", METAL_LIGHT, prim("Cylinder", (0, 1.08, 0), (0.82, 0.02, 0.82)))
    look.add("Meat", MEAT, prim("Capsule", (-0.15, 1.14, 0.1), (0.12, 0.22, 0.12), (90, 30, 0)))
    look.add("Meat", MEAT, prim("Capsule", (0.15, 1.14, -0.08), (0.12, 0.22, 0.12), (90, -20, 0)))
    look.add("Flames", FLAME, prim("Cone", (0.05, 1.2, 0.25), (0.14, 0.2, 0.14)), lit=False, shadows=False)
    look.add("Flames", FLAME, prim("Cone", (-0.2, 1.2, -0.2), (0.12, 0.16, 0.12)), lit=False, shadows=False)
    return look


def barbecue(figure_path):
    return obj("Barbeque", grill_look(), tag="Untagged", components=[
        floating_body(mass=2.0, drag=3.0),
        box_collider((0.9, 1.2, 0.9), (0, 0.6, 0)),
        box_collider((1.5, 1.6, 1.5), (0, 0.8, 0), trigger=True),
        {"type": "BarbequeController", "fields": {"batmanSittedController": figure_path}},
        {"type": "CharacterAdditionalEnviroment", "fields": {
            "ForceScoreInObject": 10, "ForceScoreAddToPush": 2, "HitSound": "~/HitSound"}},
    ], children=[hit_sound(0.8)])


def limb(name, pos, parts):
    look = Look()
    for group, colour, part in parts:
        look.add(group, colour, part)
    return obj(name, look, position=pos)


def seated_figure():
    """A neighbour in a chef's hat on a stool, facing +z. Arms and head turn about their joints
    (each child's origin), so the states only key their angles."""
    body = Look()
    body.add("Stool", WOOD, prim("Cylinder", (0, 0.5, 0), (0.55, 0.05, 0.55)))
    body.add("StoolLegs", METAL, prim("Cylinder", (0, 0.25, 0), (0.12, 0.25, 0.12)))
    body.add("Apron", WHITE, box((0, 0.95, 0.12), (0.5, 0.55, 0.1)))
    body.add("Shirt", CHEF_BLUE, box((0, 0.95, 0), (0.56, 0.62, 0.34)))
    body.add("Shirt", CHEF_BLUE, box((0.14, 0.6, 0.25), (0.2, 0.18, 0.55)))
    body.add("Shirt", CHEF_BLUE, box((-0.14, 0.6, 0.25), (0.2, 0.18, 0.55)))
    body.add("Skin", SKIN, box((0.14, 0.3, 0.48), (0.16, 0.5, 0.16)))
    body.add("Skin", SKIN, box((-0.14, 0.3, 0.48), (0.16, 0.5, 0.16)))
    body.add("Shoes", COAL, box((0.14, 0.06, 0.54), (0.18, 0.12, 0.28)))
    body.add("Shoes", COAL, box((-0.14, 0.06, 0.54), (0.18, 0.12, 0.28)))
    head = limb("Head", (0, 1.3, 0), [
        ("Skin", SKIN, sphere((0, 0.24, 0), 0.46)),
        ("Hat", WHITE, prim("Cylinder", (0, 0.54, 0), (0.38, 0.14, 0.38))),
        ("Hat", WHITE, sphere((0, 0.7, 0), 0.46)),
        ("Eyes", COAL, sphere((0.09, 0.28, 0.21), 0.06)),
        ("Eyes", COAL, sphere((-0.09, 0.28, 0.21), 0.06)),
        ("Mouth", RED, box((0, 0.13, 0.22), (0.14, 0.04, 0.03))),
    ])
    arms = [limb("Arm" + side, (x, 1.2, 0), [
        ("Sleeve", CHEF_BLUE, box((0, -0.2, 0), (0.16, 0.42, 0.16))),
        ("Hand", SKIN, sphere((0, -0.46, 0), 0.17)),
    ] + ([("Spatula", METAL_LIGHT, box((0, -0.5, 0.2), (0.04, 0.04, 0.36))),
          ("Spatula", METAL_LIGHT, box((0, -0.5, 0.42), (0.16, 0.03, 0.14)))] if side == "R" else []))
        for side, x in (("L", 0.36), ("R", -0.36))]

    def angles(path, keys):
        return track(path, "LocalEulerAngles", keys)

    happy = [
        angles("ArmR", [(0, (-60, 0, 0)), (0.5, (-90, 0, 0)), (1.0, (-60, 0, 0))]),
        angles("ArmL", [(0, (-20, 0, 10)), (0.5, (-30, 0, 10)), (1.0, (-20, 0, 10))]),
        angles("Head", [(0, (0, 0, 0)), (0.5, (8, 0, 0)), (1.0, (0, 0, 0))]),
    ]
    # Hands on the hat and the head shaking: he cannot believe it.
    disbelief = [
        angles("ArmR", [(0, (-150, 0, -35)), (1.0, (-150, 0, -35))]),
        angles("ArmL", [(0, (-150, 0, 35)), (1.0, (-150, 0, 35))]),
        angles("Head", [(0, (-12, -20, 0)), (0.25, (-12, 20, 0)), (0.5, (-12, -20, 0)),
                        (0.75, (-12, 20, 0)), (1.0, (-12, -20, 0))]),
    ]
    controller = {"defaultState": "Sittnig_Happy", "parameters": [], "states": [
        state("Sittnig_Happy", happy, 1.0),
        state("Sitting_Disbelief", disbelief, 1.0, transitions=[]),
    ]}
    return obj("Figure", body, components=[{"type": "Animator", "fields": {"controller": controller}}],
               children=[head] + arms)


def barbecue_layer():
    yard = obj("BarbequeYard", position=(-1.9, 0, -2.6), components=[
        {"type": "BatmanSittedController", "fields": {"barbequeWithMeetCurrent": "~/Barbeque"}},
    ], children=[
        barbecue("~/..:BatmanSittedController"),
        obj("Seat", position=(0, 0, -1.3), children=[seated_figure()]),
    ])
    return obj("Barbecue", children=[yard])


# ---- the bell arch --------------------------------------------------------------------------


def bell(name, z, colour, pitch):
    look = Look()
    look.add("Bell", colour, prim("Cone", (0, -0.35, 0), (0.62, 0.6, 0.62)))
    look.add("Bell", colour, sphere((0, -0.05, 0), 0.36))
    look.add("Clapper", GOLD_DARK, sphere((0, -0.68, 0), 0.16))
    look.add("Bow", GARLAND_RED, box((0, 0.12, 0), (0.3, 0.14, 0.14)))
    return obj(name, look, position=(0, 1.95, z), components=[
        {"type": "Rigidbody", "fields": {"mass": 1, "angularDrag": 3.0, "useGravity": False,
                                         "freezePositionX": True, "freezePositionY": True,
                                         "freezePositionZ": True}},
        box_collider((0.7, 0.8, 0.7), (0, -0.35, 0)),
        {"type": "CharacterAdditionalEnviroment", "fields": {
            "ForceScoreInObject": 5, "ForceScoreAddToPush": 1, "NeedPrepareCoinForExternalEvent": True,
            "PointToCoin": [1.6, 0], "CoinLocationHeight": 1, "HitSound": "~/HitSound"}},
    ], children=[hit_sound(pitch)])


def bell_arch_layer():
    look = Look()
    for z in (-1.5, 1.5):
        look.add("Posts", WHITE, prim("Cylinder", (0, 1.3, z), (0.22, 1.3, 0.22)))
        look.add("Stripes", GARLAND_RED, prim("Cylinder", (0, 0.8, z), (0.24, 0.08, 0.24)))
        look.add("Stripes", GARLAND_RED, prim("Cylinder", (0, 1.6, z), (0.24, 0.08, 0.24)))
        look.add("Snow", SNOW, sphere((0, 2.7, z), 0.4))
    look.add("Beam", GARLAND_GREEN, box((0, 2.5, 0), (0.3, 0.3, 3.4)))
    for k in range(7):
        look.add("Bulbs", WARM_BULB, sphere((0.17, 2.5, -1.5 + k * 0.5), 0.12), lit=False, shadows=False)
    look.add("Snow", SNOW, box((0, 2.68, 0), (0.36, 0.08, 3.4)))
    arch = obj("ArchWithBells", look, position=(-2.0, 0, -2.8),
               components=[{"type": "ArchWithBellsController"}],
               children=[bell("Bell1", 1.0, GOLD, 1.5), bell("Bell2", 0.0, GOLD, 1.25),
                         bell("Bell3", -1.0, GOLD, 1.0)])
    return obj("BellArch", children=[arch])


# ---- the ice --------------------------------------------------------------------------------


def ice_layer():
    look = Look()
    look.add("Ice", ICE, prim("Cylinder", (0, 0.06, 0), (2.6, 0.02, 1.9)), shadows=False)
    look.add("Shine", WHITE, box((0.3, 0.09, 0.2), (0.9, 0.01, 0.08), (0, 30, 0)), lit=False, shadows=False)
    look.add("Shine", WHITE, box((-0.4, 0.09, -0.3), (0.6, 0.01, 0.06), (0, 35, 0)), lit=False, shadows=False)
    look.add("Rim", SNOW_BLUE, prim("Cylinder", (0, 0.05, 0), (2.8, 0.015, 2.1)), shadows=False)
    ice = obj("Ice", look, position=(-1.6, 0, 3.0), components=[
        box_collider((2.2, 1.0, 1.6), (0, 0.5, 0), trigger=True), {"type": "IceController"}])
    return obj("Ice", children=[ice])


# ---- pharmacies and shops -------------------------------------------------------------------


def cross_sign(name, colour, active):
    look = Look()
    look.add("Cross", colour, box((0, 0, 0), (0.1, 0.75, 0.25)), lit=False)
    look.add("Cross", colour, box((0, 0, 0), (0.1, 0.25, 0.75)), lit=False)
    return obj(name, look, active=active)


def pharmacy_sign(position):
    """A post with the cross box on top, the cross facing -x (the game camera)."""
    look = Look()
    look.add("Post", METAL, prim("Cylinder", (0, 1.2, 0), (0.12, 1.2, 0.12)))
    look.add("Frame", WHITE, box((0, 2.7, 0), (0.2, 0.95, 0.95)))
    cross = obj("Crosses", position=(-0.12, 2.7, 0), children=[
        cross_sign("GreenCross", CROSS_GREEN, True), cross_sign("RedCross", CROSS_RED, False)])
    return obj("PharmacySign", look, position=position, components=[
        {"type": "PharmacyController", "fields": {
            "objectGreenCross": "~/Crosses/GreenCross", "objectRedCross": "~/Crosses/RedCross"}}],
        children=[cross])


def kiosk_look(wall, awning, depth=1.6, width=2.2):
    look = Look()
    look.add("Walls", wall, box((0, 1.0, 0), (depth, 2.0, width)))
    look.add("Window", "#bfe6f7", box((-depth / 2 - 0.01, 1.2, 0), (0.02, 0.8, width * 0.7)), lit=False)
    look.add("Counter", wall, box((-depth / 2 - 0.15, 0.85, 0), (0.3, 0.1, width * 0.8)))
    for k in range(5):
        z = -width / 2 + (k + 0.5) * width / 5
        look.add("Awning%d" % (k % 2), awning if k % 2 == 0 else WHITE,
                 box((-depth / 2 - 0.35, 2.05, z), (0.8, 0.08, width / 5), (0, 0, -20)))
    look.add("Roof", awning, box((0, 2.1, 0), (depth + 0.1, 0.2, width + 0.1)))
    return look


def pharmacy_layer():
    """The pharmacy kiosk beside the start, its cross flashing."""
    look = kiosk_look(WHITE, CROSS_GREEN)
    look.add("Boxes", FLOWER_WHITE, box((-1.0, 1.0, 0.4), (0.2, 0.2, 0.3)))
    look.add("Boxes", CROSS_RED, box((-1.0, 1.0, -0.3), (0.2, 0.16, 0.24)))
    kiosk = obj("PharmacyKiosk", look, position=(-3.0, 0, 3.3), children=[pharmacy_sign((-0.6, 0, -1.5))])
    return obj("Pharmacy", children=[kiosk])


def food_carts_layer():
    # The grandma takes the cart away each run; restoring "Carts" by copy gives it back.
    carts = obj("Carts", components=[{"type": "ResetableObjectsController"}], children=[
        {"template": "FoodCart", "name": "FoodCart", "transform": {"position": [1.0, 0, 0]}}])
    return obj("FoodCarts", children=[carts])


def walk_through(name, wall, awning, zone, extra=()):
    """A shop built over the walking line, open at both ends: a roof on four posts and counters
    to the sides, a zone inside from x -1.3 to 1.3."""
    look = Look()
    for x in (-1.3, 1.3):
        for z in (-1.6, 1.6):
            look.add("Posts", wall, box((x, 1.2, z), (0.2, 2.4, 0.2)))
    look.add("Roof", awning, box((0, 2.5, 0), (3.0, 0.2, 3.6)))
    for k in range(6):
        z = -1.8 + (k + 0.5) * 0.6
        look.add("Stripes", WHITE if k % 2 else awning, box((-1.6, 2.3, z), (0.5, 0.08, 0.6), (0, 0, -25)))
    for z in (-1.45, 1.45):
        look.add("Counters", wall, box((0, 0.5, z), (2.4, 1.0, 0.4)))
    zone_obj = obj("Inside", components=[box_collider((2.6, 2.0, 2.8), (0, 1.0, 0), trigger=True), zone])
    return obj(name, look, children=[zone_obj] + list(extra))


def milestone_pharmacy():
    look_extra = Look()
    look_extra.add("Goods", FLOWER_WHITE, box((0.2, 1.1, 1.45), (1.6, 0.2, 0.3)))
    look_extra.add("Goods", CROSS_RED, box((-0.4, 1.1, -1.45), (0.8, 0.2, 0.3)))
    cart = {"template": "FoodCart", "name": "PharmacyCart", "active": False,
            "transform": {"position": [0.9, 0, 0]}}
    shop = walk_through("Pharmacy", WHITE, CROSS_GREEN,
                        {"type": "InsidePharmacyController", "fields": {
                            "PharmacyCart": "~/../PharmacyCart"}},
                        extra=[cart, pharmacy_sign((0.8, 0, 2.3)), obj("Goods", look_extra)])
    shop["transform"] = {"position": [3.4, 0, 0]}
    return obj("Pharmacy", children=[shop])


def milestone_bakery():
    goods = Look()
    for k in range(4):
        goods.add("Bread", BREAD, prim("Capsule", (-0.8 + k * 0.5, 1.12, 1.45), (0.18, 0.2, 0.18), (0, 0, 90)))
        goods.add("Buns", TERRACOTTA, sphere((-0.8 + k * 0.5, 1.1, -1.45), 0.26))
    goods.add("Snow", SNOW, box((0, 2.65, 0), (3.0, 0.1, 3.6)))
    goods.add("Garland", GARLAND_RED, box((-1.5, 2.35, 0), (0.12, 0.12, 3.6)))
    shop = walk_through("Bakery", WOOD, GARLAND_RED, {"type": "InsideShopController"},
                        extra=[obj("Goods", goods)])
    shop["transform"] = {"position": [4.2, 0, 0]}
    return obj("Bakery", children=[shop])


# ---- what the generator asks for ------------------------------------------------------------
# References are written "~/a/b" from the object that holds the component ("~/.." its parent) and
# turned into the template's own "./" paths once the layers know where they hang.


def resolved(node, path):
    def fix(value):
        if isinstance(value, str) and value.startswith("~/"):
            target, _, component = value[2:].partition(":")
            parts = [p for p in path.split("/") if p]
            for step in target.split("/"):
                if step == "..":
                    parts.pop()
                elif step:
                    parts.append(step)
            return "./" + "/".join(parts) + (":" + component if component else "")
        if isinstance(value, list):
            return [fix(v) for v in value]
        if isinstance(value, dict):
            return {k: fix(v) for k, v in value.items()}
        return value

    for c in node.get("components", []):
        if "fields" in c:
            c["fields"] = fix(c["fields"])
    for child in node.get("children", []):
        if "name" in child:
            resolved(child, path + "/" + child["name"])
    return node



def hidden(layers):
    """Layers wait switched off until the platform or the row shows the hero's own."""
    for layer in layers:
        layer["active"] = False
    return layers


def platform_layers():
    """The start platform's "LocationAdditionLayers" child."""
    return resolved({"name": "LocationAdditionLayers", "children": hidden([
        barbecue_layer(), pharmacy_layer(), food_carts_layer(), bell_arch_layer(), ice_layer()])},
        "LocationAdditionLayers")


def reset_calls():
    """What the platform's reset hook puts back between runs: the bells stay in place (the arch
    refers to them), so they are set right rather than restored by copy; the seated figure swaps
    the used barbecue for its fresh spare itself, so the old one is no target to bind."""
    layers = "./LocationAdditionLayers"
    bells = [{"target": "%s/BellArch/ArchWithBells/Bell%d:CharacterAdditionalEnviroment" % (layers, k),
              "operation": "PrepareObject"} for k in (1, 2, 3)]
    yard = layers + "/Barbecue/BarbequeYard"
    return bells + [{"target": yard + ":BatmanSittedController", "operation": "ResetObject"}]


def milestone_layers(row_name):
    """The "LocationAdditionLayers" child of a milestone row."""
    layers = {"MilestoneFlags": [milestone_pharmacy()], "MilestoneFountain": [milestone_bakery()]}
    return resolved({"name": "LocationAdditionLayers", "children": hidden(layers.get(row_name, []))},
                    "LocationAdditionLayers")


def templates():
    return [food_cart()]
