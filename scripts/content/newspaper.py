"""The newspaper front page of the game-over screen (NewsPaperPage), placed once as
/Canvas/GameOver/NewsPaper.

A sheet of newsprint on a soft shadow, laid out from the top in canvas units of the 1080x1920
reference: the edition line, the masthead between a thick and a thin rule, the dated title, the
headline phrase, the run's picture with its overlay in a black frame beside a column with the
caption (the run's distance and score) and the weather, and below a thin rule a second story
with the plain picture beside its title, its text and a few lines of body drawn in grey. Every
text comes from the "NewsPaperPhrase" table.

The whole page stands between the counters along the top of the screen and the result card at
the bottom, on a 9:16 screen and on taller ones, so nothing of it is hidden behind the card.
"""

PAGE_W = 940
MARGIN = 40
INNER_W = PAGE_W - 2 * MARGIN
# The counters along the top end 214 units down (the coin counter's box), and the result card
# (UiResult) takes the bottom 694 units. The page is centred in the room between them: at 9:16
# (1920 units high) that room is 1012 units, at 9:19.5 (2119 units) 1211.
COUNTERS_BOTTOM = 214
RESULT_CARD_TOP = 694  # from the bottom of the screen
GAP = 6
PAGE_H = 1920 - RESULT_CARD_TOP - COUNTERS_BOTTOM - 2 * GAP  # as tall as 9:16 allows

PAPER = "#f3ecdb"
INK = "#221e1b"
INK_SOFT = "#4a433c"
GREY_LINE = "#b9b0a0"
SHADOW = [0.08, 0.06, 0.1, 0.45]
PHOTO_ASPECT = 1080 / 768  # the screenshot camera's viewport: the whole width, 0.4 of the height

TABLE = "NewsPaperPhrase"


def rect(size, pos=(0, 0), anchor=(0.5, 1), pivot=(0.5, 1), stretch=False):
    fields = {"anchorMin": [0, 0] if stretch else list(anchor),
              "anchorMax": [1, 1] if stretch else list(anchor),
              "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    return {"type": "RectTransform", "fields": fields}


def node(name, *components, children=None, active=None):
    o = {"name": name, "layer": "UI"}
    if active is not None:
        o["active"] = active
    o["components"] = list(components)
    if children:
        o["children"] = children
    return o


def image(colour, radius=0, **extra):
    fields = {"color": colour, "raycastTarget": False}
    if radius:
        fields["cornerRadius"] = radius
    fields.update(extra)
    return {"type": "Image", "fields": fields}


def text(size, colour=INK, bold=False, align="UpperCenter", spacing=None, value="", wrap=True):
    fields = {"text": value, "fontSize": size, "color": colour, "alignment": align,
              "raycastTarget": False}
    if not wrap:
        fields["wrap"] = False
    if bold:
        fields["fontStyle"] = "Bold"
    if spacing is not None:
        fields["lineSpacing"] = spacing
    return {"type": "Text", "fields": fields}


def localized(key, path, member="text"):
    """Binds a label (or its template) to an entry of the newspaper table."""
    return {"type": "LocalizeStringEvent",
            "fields": {"stringReference": {"table": TABLE, "key": key},
                       "target": path, "targetMember": member}}


def label(name, top, height, key, style, width=INNER_W, x=0):
    return node(name, rect((width, height), (x, -top)), style,
                localized(key, "./Sheet/%s:Text" % name))


def rule(name, top, thickness, width=INNER_W):
    return node(name, rect((width, thickness), (0, -top)), image(INK))


def body_lines(name, top, x, width, count, last=0.6):
    """A column of body text as the eye reads it from afar: grey lines, the last one short."""
    lines = []
    for i in range(count):
        w = width if i < count - 1 else round(width * last)
        lines.append(node("Line%d" % (i + 1),
                          rect((w, 10), (0, -i * 26), anchor=(0, 1), pivot=(0, 1)),
                          image(GREY_LINE)))
    return node(name, rect((width, count * 26), (x, -top), anchor=(0, 1), pivot=(0, 1)),
                children=lines)


def column_label(name, left, top, width, height, key, style):
    return node(name, rect((width, height), (left, -top), anchor=(0, 1), pivot=(0, 1)), style,
                localized(key, "./Sheet/%s:Text" % name))


def framed_photo(name, photo, left, top, width, border):
    """A picture of the screenshot camera's shape in a black frame of `border` units."""
    height = round(width / PHOTO_ASPECT)
    frame = node(name, rect((width + 2 * border, height + 2 * border), (left, -top),
                            anchor=(0, 1), pivot=(0, 1)),
                 image(INK),
                 children=[node(photo, rect((-2 * border, -2 * border), stretch=True,
                                            pivot=(0.5, 0.5)),
                                image("#ffffff", preserveAspect=True))])
    return frame, height + 2 * border


def page():
    y = 10
    edition = label("Edition", y, 34, "Key_Newspaper_Edition", text(28, INK_SOFT, bold=True))
    y += 38
    top_rule = rule("RuleThick", y, 8)
    y += 10
    masthead = label("Masthead", y, 84, "Key_Newspaper_Title",
                     text(64, bold=True, align="MiddleCenter", wrap=False))
    y += 86
    thin = rule("RuleThin", y, 3)
    y += 7
    date = node("TitleDateTime", rect((INNER_W, 38), (0, -y)), text(30, INK_SOFT))
    y += 40
    under_date = rule("RuleDate", y, 3)
    y += 9
    # Three lines fit: the longest Russian headline takes them.
    headline = node("Headline", rect((INNER_W, 122), (0, -y)),
                    text(34, bold=True, align="MiddleCenter"),
                    localized("Key_Phrase1", "./Sheet/Headline:Text"))
    y += 126

    # The run's picture with its overlay (the one the share sends), and beside it the caption
    # and the weather.
    photo, photo_h = framed_photo("PhotoFrame", "Photo", MARGIN, y, 530, 5)
    side = MARGIN + 530 + 10 + 24
    side_w = PAGE_W - MARGIN - side
    caption = node("Caption",
                   rect((side_w, 176), (side, -y), anchor=(0, 1), pivot=(0, 1)),
                   text(28, INK, align="UpperLeft"),
                   {"type": "TextFieldParameters", "fields": {"TextForLocalizationValue": ""}},
                   localized("Key_Newspaper_Caption", "./Sheet/Caption:TextFieldParameters",
                             "TextForLocalization"))
    side_rule = node("RuleSide",
                     rect((side_w, 3), (side, -(y + 190)), anchor=(0, 1), pivot=(0, 1)),
                     image(INK))
    weather = column_label("Weather", side, y + 206, side_w, photo_h - 206,
                           "Key_Newspaper_Weather", text(28, INK_SOFT, align="UpperLeft"))
    y += photo_h + 12
    story_rule = rule("RuleStory", y, 3)
    y += 13

    # The second story: the plain picture, and beside it its title, text and body lines.
    scene_photo, thumb_h = framed_photo("ScenePhotoFrame", "ScenePhoto", MARGIN, y, 330, 3)
    right = MARGIN + 336 + 24
    right_w = PAGE_W - MARGIN - right
    scene_title = column_label("SceneTitle", right, y, right_w, 44, "Key_Newspaper_SceneTitle",
                               text(36, bold=True, align="UpperLeft"))
    scene_text = column_label("SceneText", right, y + 48, right_w, 140,
                              "Key_Newspaper_SceneText", text(28, INK, align="UpperLeft"))
    lines_top = y + 196
    lines_count = max(1, (y + thumb_h - lines_top) // 26)
    lines = body_lines("BodyLines", lines_top, right, right_w, lines_count)
    y += thumb_h + 16
    if y > PAGE_H:
        raise SystemExit("newspaper: the page needs %d units, the room is %d" % (y, PAGE_H))

    sheet = node("Sheet", rect((0, 0), stretch=True, pivot=(0.5, 0.5)), image(PAPER, 6),
                 children=[edition, top_rule, masthead, thin, date, under_date, headline, photo,
                           caption, side_rule, weather, story_rule, scene_photo, scene_title,
                           scene_text, lines])
    shadow = node("Shadow", rect((0, 0), (14, -14), stretch=True, pivot=(0.5, 0.5)),
                  image(SHADOW, 10))
    # Centred in the room between the counters and the result card, whatever the screen's
    # height: the anchor is the screen's middle, and the room's middle lies
    # (COUNTERS_BOTTOM - RESULT_CARD_TOP) / 2 units from it.
    room_middle = (RESULT_CARD_TOP - COUNTERS_BOTTOM) // 2
    return {
        "name": "NewsPaperPage",
        "layer": "UI",
        "components": [
            rect((PAGE_W, y), (0, room_middle), anchor=(0.5, 0.5), pivot=(0.5, 0.5)),
            {"type": "NewsPaperScreenshotController",
             "fields": {"localizedTableNewspaperPhrase": TABLE,
                        "textTitleDateTime": "./Sheet/TitleDateTime:Text",
                        "objectArticleText": "./Sheet/Headline",
                        "textCaption": "./Sheet/Caption:Text"}},
        ],
        "children": [shadow, sheet],
    }


def templates():
    return [page()]
