"""The hero-select screen (template CharacterSelect, placed under the canvas) and its icons
(icons/Hero*.png).

The screen is a canvas panel over a carousel of its own: the carousel object sits far below the
level, its camera draws only the layer "CharacterSelectUI" (the heroes' copies and the stage
behind them) over the game's picture, and the canvas panel draws over both. The panel fills the
screen with a clear picture that takes the pointer, so a drag across the heroes never reaches
the main screen's tap to start. Top: the back button and the coin and score balances; middle:
the heroes on a stage with a sunburst behind; bottom: a card with the location, the name (or the
secret or coming-soon text), the prices, the buy or play button and the games left with the
countdown to the next one.

The buttons of the placed screen that call other screens (back, and play, which also closes the
screen) are bound where the scene places it.
"""

import math

from content.common import box, hexrgb, look_object, png, prim
from content.palette import GOLD, GOLD_DARK, OUTLINE

LAYER = "CharacterSelectUI"
UI = "UI"
# Far below the level, where no game camera looks.
CAROUSEL_AT = [0, -400, 0]

BACKDROP = "#3556d6"
RAY = "#5576f2"
FLOOR = "#283f9e"
PODIUM_TOP = "#ffe9a8"
PODIUM_SIDE = GOLD_DARK
CARD = [0.11, 0.09, 0.25, 0.86]
BAR = [0.08, 0.07, 0.2, 0.6]
PILL = [0.05, 0.04, 0.14, 0.55]
WHITE = "#ffffff"
BUY_GREEN = "#35c25a"
PLAY_ORANGE = "#ff8a1f"
BACK_CORAL = "#ff6b5b"
SECRET_VIOLET = "#c9a0ff"
COMING_GOLD = "#ffd23f"
TEXT_OUTLINE = [0.1, 0.08, 0.16, 1]


# ---- helpers --------------------------------------------------------------------------------


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
        "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def top(pos, size):
    """A rectangle hanging from the top centre of its parent."""
    return rect((0.5, 1), (0.5, 1), pos, size, (0.5, 1))


def centred(pos, size):
    return rect((0.5, 0.5), (0.5, 0.5), pos, size)


def node(name, components=(), children=(), active=None):
    out = {"name": name, "layer": UI}
    if active is not None:
        out["active"] = active
    out["components"] = list(components)
    if children:
        out["children"] = list(children)
    return out


def text(value, size, colour=WHITE, align="MiddleCenter", bold=True, outline=5, raycast=False):
    fields = {"text": value, "fontSize": size, "alignment": align, "color": colour,
              "outlineColor": TEXT_OUTLINE, "outlineWidth": outline, "wrap": False,
              "raycastTarget": raycast}
    if bold:
        fields["fontStyle"] = "Bold"
    return {"type": "Text", "fields": fields}


def fitted(t, smallest):
    """A text that shrinks, down to `smallest`, where a language or a number makes it too long
    for its box."""
    t["fields"]["bestFit"] = True
    t["fields"]["minFontSize"] = smallest
    return t


def name_text(value, colour):
    """A hero's name: big, on two lines when a language makes it long, and smaller when even
    two lines do not fit its row."""
    t = text(value, 80, colour, outline=6)
    t["fields"]["wrap"] = True
    t["fields"]["lineSpacing"] = 0.9
    return fitted(t, 48)


def hint_text():
    t = text("", 42, WHITE, align="UpperCenter", bold=False, outline=4)
    t["fields"]["wrap"] = True
    return t


def localized(path, key, table="CharacterSelect", member="text", target_type="Text"):
    return {"type": "LocalizeStringEvent", "fields": {
        "stringReference": {"table": table, "key": key},
        "target": "%s:%s" % (path, target_type), "targetMember": member}}


def image(colour, radius=0, sprite=None, raycast=False):
    fields = {"color": colour, "cornerRadius": radius, "raycastTarget": raycast}
    if sprite:
        fields["sprite"] = sprite
        fields["preserveAspect"] = True
    return {"type": "Image", "fields": fields}


def icon_node(name, sprite, pos, size=84):
    return node(name, [centred(pos, (size, size)), image(WHITE, sprite=sprite)])


def button(name, path, pos, size, colour, label_key, label, calls, label_size=76):
    return node(name, [
        top(pos, size),
        image(colour, radius=size[1] / 2, raycast=True),
        {"type": "Button", "fields": {"onClick": calls}},
    ], [node("Label", [rect((0, 0), (1, 1)), fitted(text(label, label_size, outline=6), 44),
                       localized(path + "/Label", label_key)])])


# ---- the 3D carousel ------------------------------------------------------------------------


def staged(obj):
    obj["layer"] = LAYER
    for child in obj.get("children", []):
        staged(child)
    return obj


def stage():
    """The backdrop behind the heroes: a sunburst on a wall, a long floor and the podium the
    centred hero steps onto."""
    cx, cy, cz = 0, 1.4, -9
    length, rays = 22.0, []
    for k in range(12):
        # Flattened cones: from the front a wedge with its tip at the centre, 15 degrees wide.
        a = math.radians(k * 30)
        rays.append(prim("Cone", (cx + math.cos(a) * length / 2, cy + math.sin(a) * length / 2, cz),
                         (2 * length * math.tan(math.radians(7.5)), length, 0.02), (0, 0, k * 30 + 90)))
    return staged({"name": "Stage", "children": [
        look_object("Wall", BACKDROP, [box((0, 1.6, -9.2), (60, 40, 0.1))], lit=False, shadows=False),
        look_object("Rays", RAY, rays, lit=False, shadows=False),
        look_object("Glow", "#7d97ff", [prim("Cylinder", (cx, cy, cz + 0.1), (5, 0.02, 5), (90, 0, 0))],
                    lit=False, shadows=False),
        look_object("Floor", FLOOR, [box((0, -0.05, -1.5), (60, 0.1, 9))], shadows=False),
        look_object("FloorEdge", "#5a74e0", [box((0, -0.05, 3.0), (60, 0.1, 0.14))], lit=False, shadows=False),
        look_object("PodiumSide", PODIUM_SIDE, [prim("Cylinder", (0, -0.06, 1.0), (2.6, 0.12, 2.0))]),
        look_object("PodiumTop", PODIUM_TOP, [prim("Cylinder", (0, 0.01, 1.0), (2.4, 0.02, 1.8))],
                    shadows=False),
    ]})


def carousel():
    fields = {
        "scrollerStyle": "Line",
        "characterScrollerCamera": "./Carousel/Camera",
        "characterContainer": "./Carousel/Models",
        "minScale": 0.8,
        "maxScale": 1.35,
        "characterSpace": 2.2,
        "moveForwardAmount": 1.0,
        "swipeThresholdX": 5,
        "rotateSpeed": 30,
        "snapTime": 0.3,
        "resetRotateSpeed": 180,
        "scrollSpeedFactor": 0.1,
        "originalScale": [1, 1, 1],
        "originalRotation": [0, 0, 0],
        "LockedCharacterMaterial": {"color": "#1c2350", "lit": False},
        "SecretCharacterMaterial": {"color": "#4a2470", "lit": False},
        "basicAnimator": "#HeroCarouselPoses",
        "priceCoin": "./HeroPanel/Prices/Coins",
        "priceCoinText": "./HeroPanel/Prices/Coins/Amount",
        "pricePower": "./HeroPanel/Prices/Score",
        "pricePowerScoreText": "./HeroPanel/Prices/Score/Amount",
        "characterNameText": "./HeroPanel/Name",
        "comingSoonText": "./HeroPanel/ComingSoon",
        "secretCharacterText": "./HeroPanel/Secret",
        "locationNameText": "./HeroPanel/Location",
        "btnPlay": "./HeroPanel/Play",
        "btnUnlock": "./HeroPanel/Buy",
        "scoreText": "./TopBar/ScoreBalance/Amount",
        "coinText": "./TopBar/CoinBalance/Amount",
        "gamesLeftText": "./HeroPanel/Life/GamesLeft",
        "timeToAddGameText": "./HeroPanel/Life/NextGame",
        "lifeIconObject": "./HeroPanel/Life",
    }
    return staged({
        "name": "Carousel",
        "transform": {"position": CAROUSEL_AT},
        "components": [{"type": "CharacterScrollerController", "fields": fields}],
        "children": [
            {"name": "Camera", "transform": {"position": [0, 1.55, 14], "rotation": [4, 180, 0]},
             "components": [{"type": "Camera", "fields": {
                 "orthographic": True, "orthographicSize": 4.1, "nearClipPlane": 1, "farClipPlane": 40,
                 "clearFlags": "SolidColor", "backgroundColor": BACKDROP, "cullingMask": [LAYER],
                 "depth": 5}}]},
            stage(),
            {"name": "Models"},
        ],
    })


# ---- the panel ------------------------------------------------------------------------------


def balance(name, sprite, pos, colour):
    return node(name, [rect((1, 0.5), (1, 0.5), pos, (320, 110), (1, 0.5)), image(PILL, radius=55)], [
        icon_node("Icon", sprite, (-100, 0), 90),
        node("Amount", [rect((0, 0), (1, 1), (40, 0), (-110, 0)),
                        fitted(text("0", 58, colour, "MiddleRight"), 36)]),
    ])


def top_bar():
    return node("TopBar", [rect((0, 1), (1, 1), (0, 0), (0, 230), (0.5, 1)), image(BAR)], [
        node("Back", [
            rect((0, 0.5), (0, 0.5), (40, 0), (150, 150), (0, 0.5)),
            image(BACK_CORAL, radius=48, raycast=True),
            {"type": "Button"},
        ], [node("Arrow", [rect((0, 0), (1, 1), (-4, 6)), text("\u25c0", 72, outline=4)])]),
        balance("ScoreBalance", "icons/HeroScore.png", (-380, 0), WHITE),
        balance("CoinBalance", "icons/HeroCoin.png", (-40, 0), COMING_GOLD),
    ])


def title():
    path = "./Title"
    return node("Title", [top((0, -250), (1000, 90)), text("Choose your hero", 60, outline=5),
                          localized(path, "Key_ChooseHero")])


def price(name, sprite, x):
    return node(name, [centred((x, 0), (330, 110))], [
        icon_node("Icon", sprite, (-110, 0), 92),
        node("Amount", [rect((0, 0), (1, 1), (50, 0), (-100, 0)),
                        fitted(text("0", 68, WHITE, "MiddleLeft"), 40)]),
    ])


def hero_panel():
    p = "./HeroPanel"
    play_calls = [{"target": "./Carousel:CharacterScrollerController", "operation": "SelectCharacter"}]
    buy_calls = [{"target": "./Carousel:CharacterScrollerController", "operation": "UnlockCharacter"}]
    # Keyboard and gamepad: the selection lives on the hero's buy or play button, so left and
    # right are free to turn the carousel; Escape or B leaves through the back button.
    nav = {"type": "UIPanel", "fields": {"firstSelected": p + "/Play", "cancelButton": "./TopBar/Back"}}
    return node("HeroPanel", [rect((0, 0), (1, 0), (0, 36), (-60, 730), (0.5, 0)), image(CARD, radius=64), nav], [
        node("Location", [top((0, -24), (900, 70)), text("City", 54, outline=4),
                          localized(p + "/Location", "Key_Basic", table="LocationNames")]),
        node("Name", [top((0, -92), (980, 170)), name_text("", WHITE)]),
        node("Secret", [top((0, -92), (980, 170)), name_text("Secret hero", SECRET_VIOLET),
                        localized(p + "/Secret", "Key_SecretHero")], [
            node("Hint", [rect((0.5, 0), (0.5, 0), (0, -6), (940, 110), (0.5, 1)), hint_text(),
                          localized(p + "/Secret/Hint", "Key_SecretHint")]),
        ], active=False),
        node("Prices", [top((0, -262), (900, 110))], [
            price("Coins", "icons/HeroCoin.png", -190),
            price("Score", "icons/HeroScore.png", 190),
        ]),
        node("ComingSoon", [top((0, -400), (900, 140)), text("Coming soon", 84, COMING_GOLD, outline=7),
                            localized(p + "/ComingSoon", "Key_ComingSoon")], active=False),
        button("Buy", p + "/Buy", (0, -392), (640, 170), BUY_GREEN, "Key_Buy", "Buy", buy_calls),
        button("Play", p + "/Play", (0, -392), (640, 170), PLAY_ORANGE, "Key_Play", "Play", play_calls),
        node("Life", [top((0, -596), (960, 110))], [
            icon_node("Heart", "icons/HeroLife.png", (-430, 0), 80),
            node("GamesLeft", [rect((0, 0.5), (0, 0.5), (90, 0), (330, 110), (0, 0.5)),
                               text("", 50, WHITE, "MiddleLeft"),
                               {"type": "TextFieldParameters"},
                               localized(p + "/Life/GamesLeft", "Key_GamesLeft", member="TextForLocalization",
                                         target_type="TextFieldParameters")]),
            # The time on the right; its caption and clock stand to its left.
            node("NextGame", [rect((1, 0.5), (1, 0.5), (-10, 0), (150, 110), (1, 0.5)),
                              fitted(text("", 50, COMING_GOLD, "MiddleRight"), 36)], [
                node("Caption", [rect((0, 0.5), (0, 0.5), (-70, 0), (420, 110), (1, 0.5)),
                                 text("Next game in", 36, WHITE, "MiddleRight", bold=False, outline=4),
                                 localized(p + "/Life/NextGame/Caption", "Key_NextGame")]),
                node("Clock", [rect((0, 0.5), (0, 0.5), (-36, 0), (56, 56)),
                               image(WHITE, sprite="icons/HeroClock.png")]),
            ], active=False),
        ]),
    ])


def screen():
    return node("CharacterSelect", [
        rect((0, 0), (1, 1)),
        # Clear, but it takes the pointer: taps and drags here belong to this screen.
        image([1, 1, 1, 0], raycast=True),
    ], [carousel(), top_bar(), title(), hero_panel()])


def templates():
    return [screen()]


# ---- icons ----------------------------------------------------------------------------------


def paint_icon(paint, size=96):
    """An RGBA icon; paint(x, y) colours the point at x across and y up, both from -1 to 1."""
    return png(size, size, 4, lambda i, j: paint(2 * i / (size - 1) - 1, 1 - 2 * j / (size - 1)))


def rgba(colour):
    return hexrgb(colour) + (255,)


def coin_icon(x, y):
    d = math.hypot(x, y)
    if d > 0.96:
        return (0, 0, 0, 0)
    if d > 0.84:
        return rgba(OUTLINE)
    if d > 0.72:
        return rgba(GOLD_DARK)
    # A bright slash across the face.
    if abs(x + y * 0.2) < 0.14 and abs(y) < 0.45:
        return rgba("#fff1b8")
    return rgba(GOLD)


def star_radius(x, y):
    a = math.atan2(y, x) - math.pi / 2
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    return 0.42 + 0.52 * abs(1 - 2 * k)


def score_icon(x, y):
    d = math.hypot(x, y)
    r = star_radius(x, y)
    if d < r - 0.14:
        return rgba("#ffe066")
    if d < r:
        return rgba(OUTLINE)
    return (0, 0, 0, 0)


def heart_inside(x, y, grow=0.0):
    x, y = x / (1.05 + grow), (y + 0.12) / (1.0 + grow)
    return (x * x + y * y - 0.55) ** 3 - x * x * y * y * y < 0


def life_icon(x, y):
    if heart_inside(x, y, -0.16):
        return rgba("#ff4d6d")
    if heart_inside(x, y):
        return rgba(OUTLINE)
    return (0, 0, 0, 0)


def clock_icon(x, y):
    d = math.hypot(x, y)
    if d > 0.96:
        return (0, 0, 0, 0)
    if d > 0.8:
        return rgba(OUTLINE)
    if (abs(x) < 0.09 and -0.05 < y < 0.6) or (abs(y) < 0.09 and -0.05 < x < 0.45):
        return rgba(OUTLINE)
    return rgba("#fdf6e3")


def images():
    return [
        ("icons/HeroCoin.png", paint_icon(coin_icon)),
        ("icons/HeroScore.png", paint_icon(score_icon)),
        ("icons/HeroLife.png", paint_icon(life_icon)),
        ("icons/HeroClock.png", paint_icon(clock_icon)),
    ]
