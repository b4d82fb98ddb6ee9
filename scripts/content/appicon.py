"""The game's icon: a badge, a street seen from above with a coin on it. The 256x256 one is
installed as share/icons/hicolor/256x256/apps/vantry-mobbel.png; the browser build's page and
its home-screen manifest use the 192x192 and 512x512 ones."""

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


def images():
    out = [("icons/vantry-mobbel.png", png(SIZE, SIZE, 4, _pixel))]
    for size in (192, 512):
        out.append(("icons/vantry-mobbel-%d.png" % size,
                    png(size, size, 4, lambda x, y, s=SIZE / size: _pixel(x, y, s))))
    return out
