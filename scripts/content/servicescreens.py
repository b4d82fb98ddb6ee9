"""The screens of the local service stand-ins (ServiceScreens): the house-ad card that an
advertisement shows on screen, and the leaderboard screen. Both sit on their own canvas above
the game's, so they cover every panel and take the pointer first.

The card is our own short advertisement: a hero the player has not met yet, as a dark
silhouette with a question mark, a line of text (one for interstitials, one for rewarded
advertisements) and a close button. The leaderboard screen lists one board a line.
"""

from content.palette import WHITE

UI = "UI"
DIM = [0.06, 0.05, 0.1, 0.9]
CARD = "#fff4d6"
INK = "#2b2140"
ACCENT = "#ffd23f"
SILHOUETTE = "#3a3050"
BUTTON = "#ff6b4a"
PANEL = [0.16, 0.13, 0.24, 0.96]


def rect(anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None):
    fields = {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
              "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None:
        fields["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": fields}


def image(colour, radius=0, raycast=True):
    fields = {"color": colour, "cornerRadius": radius}
    if not raycast:
        fields["raycastTarget"] = False
    return {"type": "Image", "fields": fields}


def text(value, size, colour=WHITE, bold=False, outline=0, align="MiddleCenter"):
    fields = {"text": value, "fontSize": size, "color": colour, "alignment": align,
              "raycastTarget": False}
    if bold:
        fields["fontStyle"] = "Bold"
    if outline:
        fields["outlineWidth"] = outline
    return {"type": "Text", "fields": fields}


def localized(path, key):
    return {"type": "LocalizeStringEvent",
            "fields": {"stringReference": {"table": "Services", "key": key},
                       "target": path + ":Text", "targetMember": "text"}}


def node(name, components, children=(), active=None):
    out = {"name": name, "layer": UI, "components": components}
    if active is not None:
        out["active"] = active
    if children:
        out["children"] = list(children)
    return out


def close_button(path, pos, operation):
    return node("Close", [rect(pos=pos, size=(560, 150)), image(BUTTON, 75),
                          {"type": "Button", "fields": {"onClick": [
                              {"target": ".:LocalServices", "operation": operation}]}}],
                [node("Label", [rect((0, 0), (1, 1), size=(0, 0)),
                                text("Close", 64, WHITE, bold=True, outline=4),
                                localized(path + "/Close/Label", "Key_Close")])])


def nav_panel(close):
    """Keyboard and gamepad: the close button is selected first and Escape or B presses it."""
    return {"type": "UIPanel", "fields": {"firstSelected": close, "cancelButton": close}}


def mystery_hero():
    """A hero still to unlock: a big-headed silhouette with a question mark on its chest."""
    return node("Hero", [rect(pos=(0, 90), size=(420, 520))], [
        node("Cape", [rect(pos=(0, -70), size=(380, 330)), image("#5b4a7a", 60, False)]),
        node("Body", [rect(pos=(0, -90), size=(260, 300)), image(SILHOUETTE, 90, False)]),
        node("Head", [rect(pos=(0, 140), size=(250, 250)), image(SILHOUETTE, 125, False)]),
        node("Mark", [rect(pos=(0, -80), size=(200, 200)),
                      text("?", 170, ACCENT, bold=True, outline=6)]),
    ])


def ad_card():
    path = "./AdCard/Card"
    # Escape or B closes the card as its button does (a rewarded one then pays nothing).
    return node("AdCard", [rect((0, 0), (1, 1), size=(0, 0)), image(DIM),
                           nav_panel(path + "/Close")], [
        node("Card", [rect(size=(900, 1280)), image(CARD, 56)], [
            node("Badge", [rect((0.5, 1), (0.5, 1), pos=(0, -80), size=(300, 70)),
                           image(INK, 35, False)],
                 [node("Label", [rect((0, 0), (1, 1), size=(0, 0)), text("AD", 40, ACCENT, True),
                                 localized(path + "/Badge/Label", "Key_AdBadge")])]),
            node("Title", [rect((0.5, 1), (0.5, 1), pos=(0, -200), size=(820, 110)),
                           text("Vantry Mobbel", 84, INK, bold=True)]),
            mystery_hero(),
            node("Text", [rect(pos=(0, -290), size=(780, 260)), text("", 52, INK)]),
            close_button(path, (0, -530), "CloseAdCard"),
        ]),
    ], active=False)


def leaderboard():
    path = "./Leaderboard/Panel"
    return node("Leaderboard", [rect((0, 0), (1, 1), size=(0, 0)), image(DIM),
                                nav_panel(path + "/Close")], [
        node("Panel", [rect(size=(940, 1200)), image(PANEL, 56)], [
            node("Title", [rect((0.5, 1), (0.5, 1), pos=(0, -110), size=(860, 120)),
                           text("Leaderboards", 80, ACCENT, bold=True, outline=4)]),
            node("Text", [rect(pos=(0, 0), size=(840, 680)),
                          text("", 52, WHITE, outline=3, align="UpperLeft")]),
            close_button(path, (0, -470), "CloseLeaderboard"),
        ]),
    ], active=False)


def service_screens():
    return {
        "name": "ServiceScreens",
        "layer": UI,
        "components": [
            {"type": "Canvas", "fields": {"sortingOrder": 10}},
            {"type": "RectTransform"},
            {"type": "LocalServices", "fields": {
                "adCard": "./AdCard",
                "adCardText": "./AdCard/Card/Text:Text",
                "leaderboardPanel": "./Leaderboard",
                "leaderboardTitle": "./Leaderboard/Panel/Title:Text",
                "leaderboardText": "./Leaderboard/Panel/Text:Text",
                "leaderboardIds": ["leaderboard_distance_table", "leaderboard_location_basic",
                                   "leaderboard_location_christmas"],
                "leaderboardTitleKeys": ["Key_Board_Overall", "Key_Board_Basic",
                                         "Key_Board_Christmas"],
                "leaderboardDecimals": 1,
            }},
        ],
        "children": [ad_card(), leaderboard()],
    }


def templates():
    return [service_screens()]
