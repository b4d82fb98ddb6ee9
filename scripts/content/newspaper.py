"""The newspaper front page of the game-over screen (NewsPaperPage), placed once as
/Canvas/GameOver/NewsPaper.

A sheet of newsprint on a soft shadow, laid out from the top in canvas units of the 1080x1920
reference: the edition line, the masthead between a thick and a thin rule, the dated title, the
headline phrase, the run's picture with its overlay in a black frame, the caption with the
run's distance and score, and below a thin rule a second story with the plain picture and a
column of body text drawn as grey lines. Every text comes from the "NewsPaperPhrase" table.
"""

PAGE_W, PAGE_H = 940, 1420
# Below the counters along the top of the screen; the result card covers the page from the end
# of its picture down.
PAGE_TOP = 214
MARGIN = 40
INNER_W = PAGE_W - 2 * MARGIN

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


def page():
    photo_w = INNER_W
    photo_h = round(photo_w / PHOTO_ASPECT)
    # The front page down to the end of the picture is what the game-over screen shows above
    # its result card, so the head of the page is kept tight.
    y = 18
    edition = label("Edition", y, 34, "Key_Newspaper_Edition", text(28, INK_SOFT, bold=True))
    y += 38
    top_rule = rule("RuleThick", y, 8)
    y += 12
    masthead = label("Masthead", y, 96, "Key_Newspaper_Title", text(70, bold=True, align="MiddleCenter", wrap=False))
    y += 98
    thin = rule("RuleThin", y, 3)
    y += 8
    date = node("TitleDateTime", rect((INNER_W, 38), (0, -y)), text(30, INK_SOFT))
    y += 40
    under_date = rule("RuleDate", y, 3)
    y += 10
    # Three lines of the longest Russian headline fit.
    headline = node("Headline", rect((INNER_W, 140), (0, -y)),
                    text(40, bold=True, align="MiddleCenter"),
                    localized("Key_Phrase1", "./Sheet/Headline:Text"))
    y += 144
    photo = node("PhotoFrame", rect((photo_w + 10, photo_h + 10), (0, -y)), image(INK),
                 children=[node("Photo", rect((-10, -10), stretch=True, pivot=(0.5, 0.5)),
                                image("#ffffff", preserveAspect=True))])
    # The caption stays clear of the picture's lower edge, where the result card begins on a
    # 9:16 screen (so it never shows cut in half there).
    y += photo_h + 10 + 30
    caption = node("Caption", rect((INNER_W, 76), (0, -y)),
                   text(28, INK_SOFT, align="UpperLeft"),
                   {"type": "TextFieldParameters", "fields": {"TextForLocalizationValue": ""}},
                   localized("Key_Newspaper_Caption", "./Sheet/Caption:TextFieldParameters",
                             "TextForLocalization"))
    y += 80
    story_rule = rule("RuleStory", y, 3)
    y += 16
    left = MARGIN
    col_w = 360
    scene_title = node("SceneTitle",
                       rect((col_w, 46), (left, -y), anchor=(0, 1), pivot=(0, 1)),
                       text(36, bold=True, align="UpperLeft"),
                       localized("Key_Newspaper_SceneTitle", "./Sheet/SceneTitle:Text"))
    thumb_h = round(col_w / PHOTO_ASPECT)
    scene_photo = node("ScenePhotoFrame",
                       rect((col_w, thumb_h + 6), (left, -(y + 52)), anchor=(0, 1), pivot=(0, 1)),
                       image(INK),
                       children=[node("ScenePhoto",
                                      rect((-6, -6), stretch=True, pivot=(0.5, 0.5)),
                                      image("#ffffff", preserveAspect=True))])
    right = left + col_w + 30
    right_w = PAGE_W - MARGIN - right
    scene_text = node("SceneText",
                      rect((right_w, 180), (right, -y), anchor=(0, 1), pivot=(0, 1)),
                      text(28, INK, align="UpperLeft"),
                      localized("Key_Newspaper_SceneText", "./Sheet/SceneText:Text"))
    lines_top = y + 186
    lines_count = max(1, (y + 52 + thumb_h + 6 - lines_top) // 26)
    lines = body_lines("BodyLines", lines_top, right, right_w, lines_count)
    y += 52 + thumb_h + 6 + 14
    weather = label("Weather", y, 34, "Key_Newspaper_Weather",
                    text(28, INK_SOFT, align="UpperLeft"))
    y += 40
    height = max(PAGE_H, y + 20)

    sheet = node("Sheet", rect((0, 0), stretch=True, pivot=(0.5, 0.5)), image(PAPER, 6),
                 children=[edition, top_rule, masthead, thin, date, under_date, headline, photo,
                           caption, story_rule, scene_title, scene_photo, scene_text, lines,
                           weather])
    shadow = node("Shadow", rect((0, 0), (14, -14), stretch=True, pivot=(0.5, 0.5)),
                  image(SHADOW, 10))
    return {
        "name": "NewsPaperPage",
        "layer": "UI",
        "components": [
            rect((PAGE_W, height), (0, -PAGE_TOP), anchor=(0.5, 1), pivot=(0.5, 1)),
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
