"""The game's screens as interface templates (main menu, title, HUD extras, pause, game over,
settings, language, how to play, pop-up, share panel) and the icons they show.

Sizes are canvas units of the 1080x1920 reference; at 540x960 every text is at least 40 units
(20 pixels) high. A template cannot refer to the scene, so the controls' calls into the game's
managers are bound where the scene places each template."""

import math

from .common import hexrgb, png

# ---- look ----------------------------------------------------------------------------------

INK = "#1a1424"
CARD = [0.16, 0.13, 0.24, 1]
DIM = [0.05, 0.04, 0.09, 0.62]
WHITE = "#ffffff"
GOLD = "#ffd23f"
GREEN = "#3cb46e"
BLUE = "#3a7bd5"
RED = "#e2574c"
LILAC = "#8a6fd1"
GREY = "#5d5670"

# ---- icons ---------------------------------------------------------------------------------


def _rgba(h, a=255):
    return hexrgb(h) + (a,)


def _edge(d, r, soft=0.02):
    """Coverage of a disc edge: 1 inside r, 0 outside, a soft ramp between."""
    return max(0.0, min(1.0, (r - d) / soft + 0.5))


def _over(base, top, a):
    return tuple(int(round(b * (1 - a) + t * a)) for b, t in zip(base, top))


def _badge(u, v, inner, ring=INK):
    """A round badge: an outline ring, then whatever inner(u, v) paints (None for the fill)."""
    d = math.hypot(u - 0.5, v - 0.5)
    if d > 0.5:
        return (0, 0, 0, 0)
    a = _edge(d, 0.49)
    if d > 0.44:
        c = _rgba(ring)
        return c[:3] + (int(255 * a),)
    return inner(u, v)


def coin_icon(u, v):
    def inner(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        if d > 0.34:
            return _rgba("#f2b61f")
        if abs(u - 0.5) < 0.06 and abs(v - 0.5) < 0.2:
            return _rgba("#c98a0b")
        return _rgba(GOLD)
    return _badge(u, v, inner)


def star_points(u, v, r_in=0.17, r_out=0.36):
    a = math.atan2(v - 0.5, u - 0.5) - math.pi / 2
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    return math.hypot(u - 0.5, v - 0.5) < r_in + (r_out - r_in) * abs(1 - 2 * k)


def score_icon(u, v):
    return _badge(u, v, lambda u, v: _rgba(GOLD) if star_points(u, v) else _rgba("#e2574c"))


def _plain(paint):
    """An icon with no badge: paint(u, v) is True where the white shape is."""
    def pixel(u, v):
        return _rgba(WHITE) if paint(u, v) else (255, 255, 255, 0)
    return pixel


def pause_shape(u, v):
    return 0.2 < v < 0.8 and (0.26 < u < 0.42 or 0.58 < u < 0.74)


def play_shape(u, v):
    return 0.3 < u < 0.78 and abs(v - 0.5) < (0.78 - u) * 0.62


def gear_shape(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    a = math.atan2(v - 0.5, u - 0.5)
    tooth = 0.36 if (a * 8 / (2 * math.pi)) % 1 < 0.5 else 0.29
    return 0.12 < d < tooth


def trophy_shape(u, v):
    cup = 0.5 < v < 0.82 and abs(u - 0.5) < 0.2 + (v - 0.5) * 0.15
    handles = 0.58 < v < 0.78 and 0.2 < abs(u - 0.5) < 0.3 and not (0.62 < v < 0.74 and
                                                                      0.22 < abs(u - 0.5) < 0.27)
    stem = 0.3 < v <= 0.5 and abs(u - 0.5) < 0.05
    base = 0.18 < v <= 0.3 and abs(u - 0.5) < 0.18
    return cup or handles or stem or base


def share_shape(u, v):
    dots = [(0.72, 0.74), (0.28, 0.5), (0.72, 0.26)]
    for x, y in dots:
        if math.hypot(u - x, v - y) < 0.11:
            return True

    def near(a, b):
        ax, ay = a
        bx, by = b
        t = max(0, min(1, ((u - ax) * (bx - ax) + (v - ay) * (by - ay)) /
                       ((bx - ax) ** 2 + (by - ay) ** 2)))
        return math.hypot(u - ax - t * (bx - ax), v - ay - t * (by - ay)) < 0.035
    return near(dots[0], dots[1]) or near(dots[1], dots[2])


def person_shape(u, v):
    head = math.hypot(u - 0.5, v - 0.66) < 0.14
    body = v < 0.46 and v > 0.16 and math.hypot((u - 0.5) / 1.0, (v - 0.16) / 1.2) < 0.3
    return head or body


def speaker_shape(u, v, on):
    box = 0.22 < u < 0.36 and 0.4 < v < 0.6
    cone = 0.36 <= u < 0.52 and abs(v - 0.5) < 0.1 + (u - 0.36) * 1.2
    if on:
        d = math.hypot(u - 0.5, v - 0.5)
        waves = u > 0.56 and (0.16 < d < 0.2 or 0.27 < d < 0.31) and abs(v - 0.5) < (u - 0.5) * 1.1
        return box or cone or waves
    cross = 0.58 < u < 0.82 and 0.38 < v < 0.62 and (abs((u - 0.7) - (v - 0.5)) < 0.04 or
                                                     abs((u - 0.7) + (v - 0.5)) < 0.04)
    return box or cone or cross


def globe_shape(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    ring = 0.3 < d < 0.35
    inside = d < 0.3
    meridian = inside and abs(math.hypot((u - 0.5) / 0.45, v - 0.5) - 0.3) < 0.03
    equator = inside and abs(v - 0.5) < 0.025
    axis = inside and abs(u - 0.5) < 0.025
    return ring or meridian or equator or axis


def hero_shape(u, v):
    # A masked hero's head: a round face with a band across the eyes.
    d = math.hypot(u - 0.5, v - 0.5)
    band = abs(v - 0.55) < 0.07 and d < 0.34
    eyes = math.hypot(u - 0.4, v - 0.55) < 0.04 or math.hypot(u - 0.6, v - 0.55) < 0.04
    return (d < 0.34 and not band) or (band and eyes)


def back_shape(u, v):
    arrow = u < 0.5 and abs(v - 0.5) < (u - 0.2) * 0.9 and u > 0.2
    shaft = 0.45 <= u < 0.8 and abs(v - 0.5) < 0.08
    return arrow or shaft


def house_shape(u, v):
    roof = v > 0.5 and v < 0.8 and abs(u - 0.5) < (0.8 - v) * 1.1
    wall = 0.2 < v <= 0.52 and abs(u - 0.5) < 0.22
    door = 0.2 < v < 0.38 and abs(u - 0.5) < 0.06
    return (roof or wall) and not door


def grandma_marker(u, v):
    # A lilac pin with a white bun: the grandma on the map.
    d = math.hypot(u - 0.5, v - 0.58)
    if d < 0.3:
        a = _edge(d, 0.3)
        inner = math.hypot(u - 0.5, v - 0.62) < 0.12
        c = _rgba(WHITE) if inner else _rgba("#b48ee6")
        return c[:3] + (int(255 * a),)
    if v < 0.42 and abs(u - 0.5) < (v - 0.08) * 0.55 and v > 0.08:
        return _rgba("#b48ee6")
    return (0, 0, 0, 0)


MARKER_PINK = "#ff3fae"  # the grandma's arrow in the level is the same pink


def grandma_badge(u, v):
    # The off-screen marker's face: her white hair with a bun, her face and glasses, on pink.
    def inner(u, v):
        if math.hypot(u - 0.5, v - 0.78) < 0.11:
            return _rgba("#f4f1f8")
        face = math.hypot(u - 0.5, v - 0.44) < 0.2
        hair = math.hypot(u - 0.5, v - 0.52) < 0.25 and v > 0.5
        if face:
            for x in (0.42, 0.58):
                d = math.hypot(u - x, v - 0.46)
                if 0.045 < d < 0.075:
                    return _rgba("#5b4a6e")
            return _rgba("#f6cfae")
        if hair:
            return _rgba("#f4f1f8")
        return _rgba(MARKER_PINK)
    return _badge(u, v, inner)


def marker_tip(u, v):
    # A pointing triangle, tip up, pink with the ink rim.
    def inside(u, v, grow):
        return -grow < v - 0.12 and v < 0.88 + grow and abs(u - 0.5) < (0.88 + grow - v) * 0.55 + grow * 0.3
    if inside(u, v, 0):
        return _rgba(MARKER_PINK) if inside(u, v, -0.09) else _rgba(INK)
    return (0, 0, 0, 0)


def icon(paint, size=96):
    """An RGBA icon; paint(u, v) colours the point at u across and v up, both from 0 to 1."""
    return png(size, size, 4, lambda x, y: paint((x + 0.5) / size, 1 - (y + 0.5) / size))


ICONS = {
    "UiCoin": coin_icon,
    "UiScore": score_icon,
    "UiPause": _plain(pause_shape),
    "UiPlay": _plain(play_shape),
    "UiGear": _plain(gear_shape),
    "UiTrophy": _plain(trophy_shape),
    "UiShare": _plain(share_shape),
    "UiPerson": _plain(person_shape),
    "UiSoundOn": _plain(lambda u, v: speaker_shape(u, v, True)),
    "UiSoundOff": _plain(lambda u, v: speaker_shape(u, v, False)),
    "UiGlobe": _plain(globe_shape),
    "UiHero": _plain(hero_shape),
    "UiBack": _plain(back_shape),
    "UiHouse": _plain(house_shape),
    "UiGrandma": grandma_marker,
    "UiGrandmaBadge": grandma_badge,
    "UiMarkerTip": marker_tip,
}


def icon_path(name):
    return "icons/%s.png" % name


def images():
    return [(icon_path(name), icon(paint)) for name, paint in sorted(ICONS.items())]


# ---- interface objects ---------------------------------------------------------------------


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=None):
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None:
        f["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": f}


def stretch(inset=0):
    return rect((0, 0), (-2 * inset, -2 * inset), (0, 0), (1, 1))


def obj(name, components=(), children=(), active=None):
    o = {"name": name, "layer": "UI"}
    if active is not None:
        o["active"] = active
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def image_c(colour, radius=0, sprite=None, raycast=True):
    f = {"color": colour}
    if radius:
        f["cornerRadius"] = radius
    if sprite:
        f["sprite"] = icon_path(sprite)
        f["preserveAspect"] = True
    if not raycast:
        f["raycastTarget"] = False
    return {"type": "Image", "fields": f}


# The smallest size best fit may shrink a label to: still readable on a 540x960 screen.
MIN_FIT = 32


def text_c(text, size, colour=WHITE, align="MiddleCenter", bold=False, outline=3, fit=False):
    """A text; with `fit` it shrinks (down to MIN_FIT) where a language makes it too long for
    its box."""
    assert size >= 40, "texts stay readable on a 540x960 screen"
    f = {"text": text, "fontSize": size, "alignment": align, "raycastTarget": False}
    if colour != WHITE:
        f["color"] = colour
    if bold:
        f["fontStyle"] = "Bold"
    if outline:
        f["outlineWidth"] = outline
    if fit:
        f["bestFit"] = True
        f["minFontSize"] = MIN_FIT
    return {"type": "Text", "fields": f}


def localized(table, key, member="text", target="Text"):
    # "@self" becomes the object's own path once the template is put together.
    return {"type": "LocalizeStringEvent",
            "fields": {"stringReference": {"table": table, "key": key},
                       "target": "@self:" + target, "targetMember": member}}


def label(name, text, size, pos, dims, anchor=(0.5, 0.5), key=None, table="UI", colour=WHITE,
          align="MiddleCenter", bold=False, outline=3, active=None, template=None, pivot=None,
          children=(), fit=False):
    """A text label; with `key` it follows the language, and with `template` (the English
    template text) the code fills its placeholders."""
    comps = [rect(pos, dims, anchor, pivot=pivot),
             text_c(text, size, colour, align, bold, outline, fit)]
    if template is not None:
        comps.append({"type": "TextFieldParameters",
                      "fields": {"TextForLocalizationValue": template}})
        comps.append(localized(table, key, "TextForLocalization", "TextFieldParameters"))
    elif key:
        comps.append(localized(table, key))
    return obj(name, comps, children, active)


def icon_obj(name, sprite, pos, size, anchor=(0.5, 0.5), colour=WHITE):
    return obj(name, [rect(pos, (size, size), anchor), image_c(colour, sprite=sprite,
                                                               raycast=False)])


def button(name, pos, size, colour, anchor=(0.5, 0.5), key=None, table="UI", text="",
           text_size=52, sprite=None, icon_size=None, caption=None, active=None, two_state=None,
           children=()):
    """A rounded button: an icon, a label on it or both; `caption` puts a label below it."""
    w, h = size
    kids = []
    if sprite:
        s = icon_size or int(min(w, h) * 0.7)
        x = 0 if not (key or text) else -w / 2 + s / 2 + 24
        kids.append(icon_obj("Icon", sprite, (x, 0), s))
    if key or text:
        off = (s + 24) / 2 if sprite else 0
        pad = 40 if sprite else 16
        kids.append(label("Label", text, text_size, (off, 0), (w - pad - 2 * off, h), key=key,
                          table=table, bold=True, outline=0, fit=True))
    if caption:
        ctable, ckey, ctext = caption
        kids.append(shadowed(label("Caption", ctext, 40, (0, -h / 2 - 34), (w + CAPTION_SPARE, 60),
                                   key=ckey, table=ctable, fit=True)))
    comps = [rect(pos, size, anchor), image_c(colour, radius=min(w, h) / 2 if sprite and not
                                               (key or text) else 36),
             {"type": "Button", "fields": {"targetGraphic": "@self:Image"}},
             {"type": "ButtonUIController"}]
    if two_state:
        on, off = two_state
        comps[-1]["fields"] = {"isTwoStateButton": True, "TrueStateImage": "@self/" + on,
                               "FalseStateImage": "@self/" + off}
    return obj(name, comps, kids + list(children), active)


# How much wider than its button a caption below it may be. The main menu's round buttons stand
# 260 units apart: captions 230 wide leave a gap between neighbours in every language.
CAPTION_SPARE = 80


def nav_panel(first=None, cancel=None, dim_colour=None):
    """Keyboard and gamepad navigation inside a screen: where the selection starts, the button
    Escape or B presses, and a veil over the play for a panel that draws none of its own."""
    f = {}
    if first:
        f["firstSelected"] = "@self/" + first
    if cancel:
        f["cancelButton"] = "@self/" + cancel
    if dim_colour:
        f["dimColor"] = dim_colour
    return {"type": "UIPanel", "fields": f}


# Texts standing on the play itself (no card behind them) cast a soft shadow as well as their
# outline, so they read over bright asphalt and snow alike.
SHADOW = {"shadowColor": [0.03, 0.02, 0.06, 0.7], "shadowOffset": [4, -6]}


def shadowed(o):
    for c in o.get("components", []):
        if c["type"] == "Text":
            c["fields"].update(SHADOW)
    return o


def dim(name="Dim"):
    # A full-screen veil: it darkens the play behind a panel and takes the taps meant for it.
    return obj(name, [stretch(), image_c(DIM)])


def card(name, pos, size, children, anchor=(0.5, 0.5), extra=()):
    return obj(name, [rect(pos, size, anchor), image_c(CARD, radius=48)] + list(extra), children)


def map_controller():
    return {"type": "MapGameOverController", "fields": {
        "MapHouseIcon": icon_path("UiHouse"), "startWayPoint": "@self/Start",
        "endWayPoint": "@self/End", "grandMaPoint": "@self/GrandMa",
        "progressText": "@self/Progress:Text"}}


def resolve_self(o, path=""):
    """Replaces "@self" in reference fields with the object's path inside the template."""
    here = "." if not path else "./" + path
    for c in o.get("components", []):
        for k, v in list(c.get("fields", {}).items()):
            if isinstance(v, str) and v.startswith("@self"):
                c["fields"][k] = here + v[len("@self"):]
    for ch in o.get("children", []):
        resolve_self(ch, (path + "/" if path else "") + ch["name"])
    return o


def fly_clips():
    out = 1400

    def clip(name, a, b, length):
        return {"name": name, "length": length,
                "position": [[0, a, 0, 0], [length, b, 0, 0]]}
    return [clip("TextFlyFromLeft", -out, 0, 0.5), clip("TextFlyFromRight", out, 0, 0.5),
            clip("TextFlyLeft", 0, -out, 0.4), clip("TextFlyRight", 0, out, 0.4)]


# ---- the screens ---------------------------------------------------------------------------


def title():
    def word(name, text, y, colour):
        o = shadowed(label(name, text, 170, (0, y), (1000, 200), bold=True, colour=colour,
                           outline=8))
        o["components"].append({"type": "UIClipPlayer", "fields": {"clips": fly_clips()}})
        return o
    return obj("Title", [rect((0, -430), (1080, 460), (0.5, 1))], [
        word("Vantry", "VANTRY", 90, GOLD),
        word("GrandMa", "MOBBEL", -90, WHITE),
    ])


def main_menu():
    icon_btn = 150
    row_y = 150
    xs = [-390, -130, 130, 390]
    return obj("MenuUI", [stretch(), nav_panel(first="Heroes")], [
        # Games left of the hero and the time to the next one.
        card("Games", (0, -730), (840, 150), [
            icon_obj("Icon", "UiHero", (-350, 0), 96),
            label("Caption", "Games left", 46, (-100, 0), (380, 100), key="Key_GamesLeftCaption",
                  table="Screens", align="MiddleLeft"),
            label("Count", "0", 80, (150, 0), (130, 120), bold=True, colour=GOLD),
            label("NextGame", "0:00", 52, (310, 0), (180, 100), colour="#9fe0ff"),
        ], anchor=(0.5, 1)),
        # Shown instead of the tap hint when the hero has no games left, with a way to the
        # heroes that still have some (the button shows only while one has).
        card("NotEnoughGames", (0, 450), (960, 400), [
            label("Text", "No games left for this hero", 56, (0, 125), (900, 120),
                  key="Key_NotEnoughGames", bold=True, colour="#ff9f8a"),
            label("NextGame", "Next game in 0:00", 52, (0, 15), (900, 80),
                  key="Key_TimeToAddLife", template="Next game in {TimeToAddLife}"),
            button("OtherHeroes", (0, -110), (620, 130), LILAC, key="Key_HeroesWithGames",
                   table="Screens", text="Other heroes", sprite="UiHero", icon_size=90),
        ], anchor=(0.5, 0)),
        button("Heroes", (0, -910), (620, 150), LILAC, (0.5, 1), key="Key_Heroes",
               table="Screens", text="Heroes", sprite="UiHero", icon_size=100),
        button("HowToPlay", (xs[0], row_y), (icon_btn, icon_btn), BLUE, (0.5, 0), text="?",
               text_size=90, caption=("Screens", "Key_HowToPlayShort", "Help")),
        button("SignIn", (xs[1], row_y), (icon_btn, icon_btn), GREEN, (0.5, 0), sprite="UiPerson",
               caption=("Screens", "Key_SignIn", "Sign in")),
        button("Leaderboard", (xs[1], row_y), (icon_btn, icon_btn), GREEN, (0.5, 0),
               sprite="UiTrophy", caption=("Screens", "Key_Leaderboard", "Records"), active=False),
        button("Share", (xs[2], row_y), (icon_btn, icon_btn), BLUE, (0.5, 0), sprite="UiShare",
               caption=("UI", "Key_Share", "Share")),
        button("Settings", (xs[3], row_y), (icon_btn, icon_btn), GREY, (0.5, 0), sprite="UiGear",
               caption=("Settings", "Key_Settings", "Settings")),
    ])


def hud():
    return obj("Hud", [stretch()], [
        icon_obj("ScoreIcon", "UiScore", (84, -85), 84, (0, 1)),
        icon_obj("CoinIcon", "UiCoin", (84, -170), 72, (0, 1)),
        shadowed(label("BestDistance", "Best: 0.0 m", 44, (-40, -130), (520, 64), (1, 1),
                       key="Key_BestDistance", template="Best: {Distance} m", align="UpperRight",
                       colour="#c8f0ff", pivot=(1, 1), fit=True)),
        shadowed(label("SpeedBooster", "Speed: 0.0", 48, (-40, -200), (520, 64), (1, 1),
                       key="Key_SpeedBooster", template="Speed: {TimeToEnd}", align="UpperRight",
                       colour="#7ef29a", pivot=(1, 1), active=False, fit=True)),
        shadowed(label("DefendBooster", "Shield: 0.0", 48, (-40, -264), (520, 64), (1, 1),
                       key="Key_DefendBooster", template="Shield: {TimeToEnd}",
                       align="UpperRight", colour="#9fd0ff", pivot=(1, 1), active=False,
                       fit=True)),
        button("Pause", (0, -90), (130, 130), [0.16, 0.13, 0.24, 0.8], (0.5, 1), sprite="UiPause",
               active=False),
        shadowed(label("DebugText", "", 40, (30, 20), (1000, 60), (0, 0), align="LowerLeft",
                       pivot=(0, 0))),
    ])


def pause_panel():
    return obj("Pause", [stretch(), nav_panel(first="Resume", cancel="Resume")], [
        dim(),
        label("Title", "Paused", 120, (0, 380), (1000, 160), key="Key_Paused", table="Screens",
              bold=True, colour=GOLD, outline=6),
        label("Hint", "The game is paused", 52, (0, 250), (1000, 80), key="Key_PausedHint",
              table="Screens"),
        button("Resume", (0, -40), (560, 170), GREEN, key="Key_Resume", text="Resume",
               sprite="UiPlay", text_size=64),
        label("Countdown", "3", 300, (0, -40), (400, 360), bold=True, outline=10, active=False),
    ], active=False)


def game_over():
    """The result card of the game-over screen, along the bottom of the screen over the lower
    part of the newspaper page: the title, the map of the way, the run's figures, the rewarded
    offer, and the share and next-run buttons. The veil behind both lies on the panel that
    holds them."""
    map_w = 740
    return obj("Result", [rect((0, 14), (1010, 680), (0.5, 0), pivot=(0.5, 0)),
                          image_c(CARD, radius=48)], [
        label("Title", "Game over", 68, (0, 288), (940, 90), key="Key_GameOver", bold=True,
              colour=GOLD, outline=5),
        obj("Map", [rect((0, 166), (940, 150)), image_c([1, 1, 1, 0.07], radius=30,
                                                        raycast=False), map_controller()], [
            obj("Line", [rect((0, 28), (map_w, 12)), image_c([1, 1, 1, 0.5], radius=6,
                                                             raycast=False)]),
            obj("Start", [rect((-map_w / 2, 28), (80, 80)), image_c(WHITE, sprite="UiHouse",
                                                                     raycast=False)]),
            obj("End", [rect((map_w / 2, 28), (80, 80)), image_c(WHITE, sprite="UiHouse",
                                                                  raycast=False)]),
            obj("GrandMa", [rect((0, 58), (68, 68)), image_c(WHITE, sprite="UiGrandma",
                                                              raycast=False)]),
            label("Progress", "0% of the way", 40, (0, -42), (900, 56), key="Key_Progress",
                  template="{PercentProgress}% of the way", outline=0),
        ]),
        obj("Stats", [rect((0, 22), (940, 130))], [
            label("Distance", "0.0 m", 64, (-250, 22), (440, 80), key="Key_DistanceValue",
                  template="{Distance} m", bold=True, outline=0, fit=True),
            label("Best", "Best: 0.0 m", 40, (-250, -38), (440, 50), key="Key_BestDistance",
                  template="Best: {Distance} m", colour="#c8f0ff", outline=0, fit=True),
            icon_obj("ScoreIcon", "UiScore", (20, 0), 72),
            label("Score", "0", 60, (162, 0), (184, 80), bold=True, align="MiddleLeft",
                  outline=0, fit=True),
            icon_obj("CoinIcon", "UiCoin", (300, 0), 66),
            label("Coins", "0", 60, (405, 0), (120, 80), bold=True, colour=GOLD,
                  align="MiddleLeft", outline=0, fit=True),
        ]),
        obj("Reward", [rect((0, -120), (940, 124)), image_c([1, 0.82, 0.25, 0.16], radius=30,
                                                           raycast=False)], [
            label("WantMore", "Want more coins?", 40, (-200, 28), (520, 56),
                  key="Key_WantMoreCoins", outline=0),
            label("Coins", "0", 52, (-275, -28), (200, 64), bold=True, colour=GOLD,
                  align="MiddleRight", outline=0),
            icon_obj("CoinIcon", "UiCoin", (-140, -28), 52),
            label("Times", "x2", 52, (-70, -28), (90, 64), bold=True, colour=GOLD, outline=0),
            # Wide enough for the Russian word on one line.
            button("Watch", (272, 0), (380, 100), BLUE, key="Key_Watch", table="Screens",
                   text="Watch", text_size=44, sprite="UiPlay", icon_size=48),
        ]),
        # The share glyph needs no word (and "share" runs long in Russian).
        button("Share", (-395, -256), (140, 140), BLUE, sprite="UiShare", icon_size=84),
        button("NextRun", (85, -256), (780, 140), GREEN, key="Key_Restart", text="Play again",
               sprite="UiPlay", text_size=60),
    ])


def slider_row(name, key, text, y, lo, hi):
    return obj(name, [rect((0, y), (880, 200))], [
        label("Caption", text, 48, (-150, 60), (560, 70), key=key, table="Settings",
              align="MiddleLeft"),
        label("Value", "(0.0)", 48, (100, 60), (180, 70), colour=GOLD),
        button("Reset", (320, 60), (260, 80), GREY, key="Key_Reset", table="Settings",
               text="Reset", text_size=40),
        obj("Slider", [rect((-20, -40), (820, 56)), image_c([1, 1, 1, 0.25], radius=28),
                       {"type": "Slider", "fields": {
                           "minValue": lo, "maxValue": hi, "value": lo,
                           "targetGraphic": "@self/Handle:Image",
                           "fillRect": "@self/Fill:RectTransform",
                           "handleRect": "@self/Handle:RectTransform"}}], [
            obj("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1)), image_c(GOLD, radius=28,
                                                                       raycast=False)]),
            obj("Handle", [rect((0, 0), (84, 84)), image_c(WHITE, radius=42, raycast=False)]),
        ]),
    ])


def settings_panel():
    # Escape leaves through Save, the one way out the panel has.
    return obj("Settings", [stretch(), nav_panel(first="Card/FieldOfView/Slider",
                                                 cancel="Card/Save")], [
        dim(),
        card("Card", (0, 0), (1000, 1500), [
            label("Title", "Settings", 90, (0, 640), (900, 120), key="Key_Settings",
                  table="Settings", bold=True, colour=GOLD, outline=5),
            slider_row("FieldOfView", "Key_FieldOfView", "Field of view", 420, 15, 40),
            slider_row("CameraAngle", "Key_CameraAngle", "Camera angle", 180, 0, 28),
            label("QualityCaption", "Graphics", 48, (-250, -10), (400, 70), key="Key_Quality",
                  table="Settings", align="MiddleLeft"),
            obj("Quality", [rect((210, -10), (420, 100)), image_c([1, 1, 1, 0.18], radius=30),
                            {"type": "Dropdown", "fields": {
                                "options": ["Low", "Medium", "High"], "value": 2,
                                "targetGraphic": "@self:Image",
                                "captionText": "@self/Label:Text"}}], [
                label("Label", "High", 48, (0, 0), (380, 90)),
            ]),
            button("Mute", (0, -200), (600, 130), BLUE, two_state=("On", "Off"), children=[
                obj("On", [stretch()], [
                    icon_obj("Icon", "UiSoundOn", (-220, 0), 90),
                    label("Label", "Sound on", 52, (50, 0), (440, 100), key="Key_SoundOn",
                          table="Settings", bold=True, outline=0, fit=True)]),
                obj("Off", [stretch()], [
                    icon_obj("Icon", "UiSoundOff", (-220, 0), 90),
                    label("Label", "Sound off", 52, (50, 0), (440, 100), key="Key_SoundOff",
                          table="Settings", bold=True, outline=0, fit=True)], active=False),
            ]),
            button("Language", (0, -370), (600, 130), LILAC, key="Key_Language",
                   table="Settings", text="Language", sprite="UiGlobe", icon_size=90),
            button("Save", (0, -590), (600, 150), GREEN, key="Key_Save", table="Screens",
                   text="Save", text_size=60),
        ]),
    ], active=False)


def language_panel():
    return obj("Language", [stretch(), nav_panel(cancel="Card/Close")], [
        dim(),
        card("Card", (0, 0), (900, 760), [
            label("Title", "Language", 80, (0, 270), (800, 110), key="Key_Language",
                  table="Settings", bold=True, colour=GOLD, outline=5),
            button("English", (0, 90), (600, 140), BLUE, text="English", text_size=60),
            button("Russian", (0, -80), (600, 140), BLUE, text="Русский", text_size=60),
            button("Close", (0, -260), (400, 120), GREY, key="Key_Close", table="Settings",
                   text="Close", text_size=52),
        ]),
    ], active=False)


def how_to_play():
    return obj("HowToPlayPanel", [stretch(), nav_panel(cancel="Card/Close")], [
        dim(),
        card("Card", (0, 0), (960, 1320), [
            label("Title", "How to play", 80, (0, 570), (880, 110), key="Key_HowToPlay",
                  bold=True, colour=GOLD, outline=5),
            label("Text", "", 46, (0, 40), (860, 880), key="Key_HowToPlayText", table="Screens",
                  align="UpperLeft", outline=0),
            button("Close", (0, -560), (420, 130), GREEN, key="Key_Close", table="Settings",
                   text="Close", text_size=52),
        ]),
    ], active=False)


def popup():
    # The one panel without a veil of its own: the navigation's dim lays one behind it.
    controller = {"type": "PopupMessageInGameController",
                  "fields": {"icon": "./Card/Icon:Image", "messageIcon": "icons/UiShare.png"}}
    return obj("PopupMessage", [stretch(), controller,
                                nav_panel(cancel="Card/Close", dim_colour=DIM)], [
        # Room for three lines: the popup also tells how a share went, with a folder's path.
        card("Card", (0, 200), (900, 520), [
            icon_obj("Icon", "UiHero", (0, 165), 100),
            label("Text", "New hero unlocked!", 56, (0, 10), (840, 200), key="Key_HeroUnlocked",
                  bold=True, colour=GOLD),
            button("Close", (0, -180), (360, 110), GREEN, text="OK", text_size=56),
        ]),
    ], active=False)


def share_panel():
    return obj("SharePanel", [stretch(), nav_panel(cancel="Card/Close")], [
        dim(),
        card("Card", (0, 0), (860, 520), [
            icon_obj("Icon", "UiShare", (0, 130), 120),
            label("Text", "Sharing your result...", 52, (0, -10), (800, 90), key="Key_Sharing",
                  table="Screens"),
            button("Close", (0, -160), (400, 120), GREY, key="Key_Close", table="Settings",
                   text="Close", text_size=52),
        ]),
    ], active=False)


def grandma_edge_marker():
    # Its own canvas, below the game's panels; the badge is anchored at the bottom left and
    # placed by the code, the tip turns about the badge's centre.
    return {
        "name": "UiGrandmaMarker",
        "layer": "UI",
        "components": [
            {"type": "Canvas", "fields": {"sortingOrder": -1}},
            {"type": "RectTransform"},
            {"type": "GrandmaEdgeMarker",
             "fields": {"marker": "./Marker:RectTransform", "pointer": "./Marker/Pointer"}},
        ],
        "children": [obj("Marker", [rect((540, 960), (128, 128), (0, 0))], [
            obj("Pointer", [rect((0, 0), (0, 0))], [
                obj("Tip", [rect((0, 82), (76, 64)), image_c(WHITE, sprite="UiMarkerTip", raycast=False)]),
            ]),
            obj("Face", [rect((0, 0), (128, 128)), image_c(WHITE, sprite="UiGrandmaBadge", raycast=False)]),
        ], active=False)],
    }


def templates():
    screens = [title(), main_menu(), hud(), pause_panel(), game_over(), settings_panel(),
               language_panel(), how_to_play(), popup(), share_panel()]
    out = []
    for s in screens:
        t = resolve_self(s)
        t["name"] = "Ui" + s["name"]
        out.append(t)
    out.append(grandma_edge_marker())
    return out
