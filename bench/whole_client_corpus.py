"""Reproducible game-dialect corpus for the whole-client benchmark.

Lines of room text, combat and chatter with the server's single-parameter
colour codes, a literal ";;" now and then, and status tags framed the way
the server frames them (";shp;...;ehp;", ";sxpp;...;expp;"). The same seed
and size always give the same bytes.
"""
import random

esc = "\x1b["
colours = ["31", "32", "33", "34", "35", "36", "37"]
words = (
    "the a an of to and in you your is are it on with at from by north south east west "
    "up down room hall forest path road river stone wooden iron old dark narrow wide "
    "goblin troll guard merchant priest knight wolf rat spider dragon elf dwarf "
    "sword shield axe dagger bow arrow potion scroll ring amulet coin gold silver "
    "attacks hits misses dodges parries bleeds falls dies flees arrives leaves says "
    "tells shouts whispers looks smiles nods waves laughs sighs drops takes gives wields "
    "torch lantern table chair door window wall floor ceiling stairs ladder gate "
    "quietly slowly quickly loudly barely nearly almost very rather quite"
).split()


def _sentence(rng, low, high):
    count = rng.randint(low, high)
    text = " ".join(rng.choice(words) for _ in range(count))
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", "!", "?"])


def _line(rng, state):
    kind = rng.random()
    if kind < 0.45:
        # Plain room or description text.
        return _sentence(rng, 9, 15) + "\n"
    if kind < 0.70:
        # A name in a colour, the rest in the default colour.
        colour = rng.choice(colours)
        bold = esc + "1m" if rng.random() < 0.5 else ""
        name = " ".join(rng.choice(words) for _ in range(rng.randint(1, 3)))
        return "%s%s%sm%s%s0m %s\n" % (bold, esc, colour, name.capitalize(), esc, _sentence(rng, 5, 10))
    if kind < 0.85:
        # Chatter with a channel name in brackets and a literal semicolon.
        colour = rng.choice(colours)
        sep = ";;" if rng.random() < 0.3 else ","
        return "%s%sm[%s]%s0m %s%s %s\n" % (esc, colour, rng.choice(words), esc, _sentence(rng, 3, 6), sep,
                                           _sentence(rng, 2, 4))
    if kind < 0.97:
        # Combat in bold red with the damage number.
        return "%s1m%s31mYou hit the %s for %d damage.%s0m %s\n" % (
            esc, esc, rng.choice(words), rng.randint(1, 400), esc, _sentence(rng, 1, 4))
    # Status tags on a line of their own.
    state["hp"] = max(1, min(state["hp"] + rng.randint(-30, 30), 999))
    hp = ";shp;%d 999 %d 400 %d 300;ehp;" % (state["hp"], rng.randint(0, 400), rng.randint(0, 300))
    if rng.random() < 0.3:
        hp += ";sxpp;%s;expp;" % " ".join(str(rng.randint(0, 99)) for _ in range(8))
    return hp + "You feel %s.\n" % rng.choice(words)


def generate(size, seed=1):
    """size bytes (cut at a line end at or after size) of corpus."""
    rng = random.Random(seed)
    state = {"hp": 500}
    parts = []
    total = 0
    while total < size:
        block = [_line(rng, state) for _ in range(1000)]
        data = "".join(block).encode("latin-1")
        parts.append(data)
        total += len(data)
    return b"".join(parts)[:size].rsplit(b"\n", 1)[0] + b"\n"


if __name__ == "__main__":
    import sys
    data = generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1 << 20)
    lines = data.count(b"\n")
    print("%d bytes, %d lines, %.1f bytes a line" % (len(data), lines, len(data) / lines))
