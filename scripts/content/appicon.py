"""The game's icon: a badge, a street seen from above with a coin on it. The desktop gets it at
48, 64, 128 and 256 pixels (vantry-mobbel.png is the 256x256 one) and as a drawing
(vantry-mobbel.svg), each installed under share/icons/hicolor; the window shows the 128x128
one; the browser build's page and its home-screen manifest use the 192x192 and 512x512 ones."""

from content.common import hexrgb, png

SIZE = 256
BACKGROUND = hexrgb("#2f7fb8")
ROAD = hexrgb("#3b3f45")
DASH = hexrgb("#f2f2f2")
COIN = hexrgb("#f6c431")
COIN_RIM = hexrgb("#c98a12")
CORNER = 48  # radius of the badge's rounded corners


def _inside_badge(x, y):
    cx = min(max(x, CORNER), SIZE - 1 - CORNER)
    cy = min(max(y, CORNER), SIZE - 1 - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def _pixel(x, y, scale=1.0):
    # The badge is drawn on the 256-pixel grid; other sizes sample it at their pixel centres.
    x, y = (x + 0.5) * scale - 0.5, (y + 0.5) * scale - 0.5
    if not _inside_badge(x + 0.5, y + 0.5):
        return (0, 0, 0, 0)
    d = ((x + 0.5 - 128) ** 2 + (y + 0.5 - 128) ** 2) ** 0.5
    if d <= 58:
        return COIN + (255,)
    if d <= 70:
        return COIN_RIM + (255,)
    if 84 <= y < 172:
        if 124 <= y < 132 and (int(x) // 24) % 2 == 0:
            return DASH + (255,)
        return ROAD + (255,)
    return BACKGROUND + (255,)


def templates():
    return []


def _hex(rgb):
    return "#%02x%02x%02x" % tuple(rgb)


def svg():
    """The same badge as shapes on the 256-unit grid, painted in the order the pixels take."""
    dashes = "".join('<rect x="%d" y="124" width="%d" height="8" fill="%s"/>'
                     % (x, min(24, SIZE - x), _hex(DASH)) for x in range(0, SIZE, 48))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<rect width="%d" height="%d" rx="%d" fill="%s"/>\n'
            '<rect y="84" width="%d" height="88" fill="%s"/>\n'
            '%s\n'
            '<circle cx="128" cy="128" r="70" fill="%s"/>\n'
            '<circle cx="128" cy="128" r="58" fill="%s"/>\n'
            '</svg>\n' % (SIZE, SIZE, SIZE, SIZE, SIZE, SIZE, CORNER, _hex(BACKGROUND), SIZE,
                           _hex(ROAD), dashes, _hex(COIN_RIM), _hex(COIN))).encode()


def images():
    out = [("icons/vantry-mobbel.png", png(SIZE, SIZE, 4, _pixel)),
           ("icons/vantry-mobbel.svg", svg())]
    for size in (48, 64, 128, 192, 512):
        out.append(("icons/vantry-mobbel-%d.png" % size,
                    png(size, size, 4, lambda x, y, s=SIZE / size: _pixel(x, y, s))))
    return out
