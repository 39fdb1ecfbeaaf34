"""Reproducible game-dialect corpora for the whole-client benchmark.

Two kinds, the same bytes for the same seed and size:

- "realistic" (the default), shaped like a session on the game's server:
  a "login" first, walks where every room entered brings a "map" and a "dirs" tag, a prompt
  with the "hp" tag after every room, round and idle line, fights with
  "combat"/"ncombat", "enemyhp" every round and "group" whenever a member's
  bars change, "skystate" once per game minute, channel talk inside
  "chdiv"/"chudiv", and now and then hint and function-key buttons and a
  popup's "window_create"/"append". About one tag block per three lines.
- "light": lines of room text, combat and chatter with the server's
  single-parameter colour codes, a literal ";;" now and then, and status
  tags on about three lines in a hundred.
- "status": a flood of status blocks, one every three lines: "hp", "xpp",
  "skystate" and "group" before every prompt, "enemyhp" in fights, the hint
  buttons again now and then. As a server sends them each prompt, most of
  them repeat what the last one said.
"""
import random
import re

import whole_client_maps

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


def tag(name, data):
    return ";s%s;%s;e%s;" % (name, data, name)


def bare_tag(name):
    return ";t%s;" % name


mobs = ["a goblin", "a cave troll", "the town guard", "a grey wolf", "a giant rat", "a black spider",
        "a young dragon", "an elf ranger", "a dwarf miner", "a wandering merchant"]
members = ["Aldric", "Brena", "Corwin", "Dysa", "Elowen", "Fennick"]
channels = ["gossip", "auction", "clan", "newbie", "tell"]
areas = ["The Old Forest", "Quellmoor Town", "The Iron Hills", "Mistfen Marsh", "The Sunken Road", "Greywater Docks"]
hints = [("Look", "look"), ("Score", "score"), ("Inventory", "inventory"), ("Equipment", "equipment"),
         ("Who", "who"), ("Rest", "rest"), ("Stand", "stand"), ("Flee", "flee"), ("Help", "help newbie")]
fkeys = ["Bash", "Kick", "Cure light", "Armor", "Bless", "Fireball", "Recall", "Sanctuary"]


# A tag with its data, whose line feeds are no lines of text.
_tag_data = re.compile(r";s([^;]*);[^;]*;e\1;")


class _session:
    """The state that a session's tags carry from one line to the next."""

    def __init__(self, rng):
        self.rng = rng
        self.world = whole_client_maps.World(rng)
        self.walker = whole_client_maps.Walker(rng, self.world)
        self.hp, self.mana, self.move = 380, 150, 200
        self.maxima = (420, 180, 230)
        self.minute = rng.randrange(1440)
        self.lines_this_minute = 0
        # Open sky, sky visible, overcast: they change as the player goes
        # indoors or the weather turns.
        self.sky_flags = "110"
        self.terrain = 3
        self.group = []
        self.xpp = [rng.randrange(1000) for _ in range(3)]
        self.popup_made = False
        self.out = []
        self.lines = 0

    def emit(self, text):
        self.out.append(text)
        lines = _tag_data.sub("", text).count("\n")
        self.lines += lines
        self.lines_this_minute += lines
        # A game minute passes every twenty lines or so; the server tells
        # the sky each time.
        if self.lines_this_minute >= 20:
            self.lines_this_minute = 0
            self.minute = (self.minute + 1) % 1440
            self.out.append(tag("skystate", self.sky()))

    def sky(self):
        hour, minute = divmod(self.minute, 60)
        shown = hour % 12 or 12
        return "%s %d %d %d:%02d %s" % (self.sky_flags, self.terrain, self.minute, shown, minute,
                                         "am" if hour < 12 else "pm")

    def prompt(self, extra=""):
        mh, mm, mv = self.maxima
        hp = tag("hp", "%d %d %d %d %d %d" % (self.hp, mh, self.mana, mm, self.move, mv))
        self.emit(hp + extra + "%s<%dhp %dm %dmv>%s0m\n" % (esc, self.hp, self.mana, self.move, esc))

    def group_tag(self):
        rows = []
        for i, (name, hp, mx) in enumerate(self.group):
            # The leader's row is marked.
            mark = "-%s-" % name if i == 0 else name
            rows.append("%d %d %d %d %d %d %s" % (hp, mx, 80, 120, 100, 100, mark))
        return tag("group", "\n".join(rows))

    def walk(self):
        rng = self.rng
        for _ in range(rng.randint(2, 5)):
            text, dirs, terrain = self.walker.step()
            self.terrain = terrain % 12
            if rng.random() < 0.1:
                self.sky_flags = rng.choice(["110", "110", "111", "010", "011", "101"])
            head = tag("dirs", dirs) + tag("map", text)
            if rng.random() < 0.05:
                head += tag("areaname", rng.choice(areas))
            self.move = max(0, self.move - rng.randint(1, 3))
            name = " ".join(rng.choice(words) for _ in range(rng.randint(2, 4))).title()
            self.emit(head + "%s1m%s36m%s%s0m\n" % (esc, esc, name, esc))
            for _ in range(rng.randint(2, 5)):
                self.emit(_sentence(rng, 9, 15) + "\n")
            self.emit("%s32m[Exits: %s]%s0m\n" % (esc, " ".join(rng.sample(["north", "east", "south", "west", "up"],
                                                                          rng.randint(1, 4))), esc))
            for _ in range(rng.randint(0, 2)):
                self.emit("%s33m%s is here.%s0m\n" % (esc, rng.choice(mobs).capitalize(), esc))
            self.prompt()

    def fight(self):
        rng = self.rng
        enemy = rng.choice(mobs)
        health = 100
        head = bare_tag("combat")
        if rng.random() < 0.08:
            # Now and then someone joins or leaves, or the group forms or
            # breaks up.
            if not self.group:
                self.group = [(n, rng.randint(200, 400), 400) for n in rng.sample(members, rng.randint(2, 4))]
            elif rng.random() < 0.3:
                self.group = []
            elif len(self.group) < 5 and rng.random() < 0.5:
                name = rng.choice([n for n in members if n not in [m[0] for m in self.group]])
                self.group.append((name, 400, 400))
            elif len(self.group) > 2:
                self.group.pop()
            head += self.group_tag()
        self.emit(head + "%s1m%s31mYou attack %s!%s0m\n" % (esc, esc, enemy, esc))
        while health > 0:
            for _ in range(rng.randint(1, 3)):
                self.emit("%s1m%s31mYou hit %s for %d damage.%s0m %s\n" % (
                    esc, esc, enemy, rng.randint(1, 60), esc, _sentence(rng, 1, 4)))
            if rng.random() < 0.6:
                self.emit("%s31m%s hits you.%s0m\n" % (esc, enemy.capitalize(), esc))
                self.hp = max(1, self.hp - rng.randint(1, 25))
            self.mana = max(0, self.mana - rng.randint(0, 6))
            health = max(0, health - rng.randint(5, 30))
            extra = tag("enemyhp", "%d %s" % (health, enemy))
            if self.group:
                # The server sends the list again whenever a bar moved.
                changed = False
                for i, (name, hp, mx) in enumerate(self.group):
                    if rng.random() < 0.5:
                        self.group[i] = (name, max(1, hp - rng.randint(1, 30)), mx)
                        changed = True
                if changed:
                    extra += self.group_tag()
            self.prompt(extra)
        self.emit(bare_tag("ncombat") + "%s is DEAD!!\n" % enemy.capitalize())
        self.xpp = sorted((min(1000, v + rng.randint(0, 40)) for v in self.xpp), reverse=True)
        self.emit(tag("xpp", " ".join(str(v) for v in self.xpp)) +
                  "You receive %d experience points.\n" % rng.randint(50, 900))
        self.prompt()

    def rest(self):
        mh, mm, mv = self.maxima
        for _ in range(self.rng.randint(1, 4)):
            self.hp = min(mh, self.hp + self.rng.randint(5, 40))
            self.mana = min(mm, self.mana + self.rng.randint(3, 20))
            self.move = min(mv, self.move + self.rng.randint(5, 30))
            self.emit("You rest and feel %s.\n" % self.rng.choice(["better", "rested", "stronger"]))
            self.prompt()

    def chatter(self):
        rng = self.rng
        for _ in range(rng.randint(1, 3)):
            channel = rng.choice(channels)
            self.emit(tag("chdiv", channel) + "%s35m[%s] %s:%s0m %s\n" % (
                esc, channel, rng.choice(members), esc, _sentence(rng, 3, 12)) + bare_tag("chudiv"))
        self.prompt()

    def buttons(self):
        rng = self.rng
        text = bare_tag("bclear")
        for n in sorted(rng.sample(range(1, 13), rng.randint(2, 5))):
            label, command = rng.choice(hints)
            text += tag("b%d" % n, "%s\n%s" % (label, command))
        if rng.random() < 0.5:
            n = rng.randint(1, 8)
            text += tag("bf%d" % n, rng.choice(fkeys))
        self.emit(text + "You might try one of the buttons.\n")

    def popup(self):
        rng = self.rng
        text = ""
        if not self.popup_made or rng.random() < 0.2:
            text = tag("window_create", "who\nWho is playing\n60 20\nwho\n")
            self.popup_made = True
        text += tag("append", "who")
        text += "".join("%s33m%-12s%s0m %s\n" % (esc, rng.choice(members), esc, _sentence(rng, 2, 5))
                        for _ in range(rng.randint(3, 8)))
        self.emit(text + bare_tag("unappend"))

    def episode(self):
        rng = self.rng
        roll = rng.random()
        if roll < 0.35:
            self.walk()
        elif roll < 0.65:
            self.fight()
        elif roll < 0.77:
            self.rest()
        elif roll < 0.90:
            self.chatter()
        else:
            # Free text between the structured parts: the light dialect.
            for _ in range(rng.randint(2, 6)):
                self.emit(_line(rng, {"hp": self.hp}))
            self.prompt()
        if rng.random() < 0.03:
            self.buttons()
        if rng.random() < 0.02:
            self.popup()


def generate_light(size, seed=1):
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


def generate_status(size, seed=1):
    rng = random.Random(seed)
    hp, mana, move = 380, 150, 200
    xpp = [rng.randrange(1000) for _ in range(3)]
    minute = rng.randrange(1440)
    group = [(n, 400) for n in members[:3]]
    enemy = None
    percent = 100
    parts = [(tag("login", "Benchmark") + "Welcome back to Quellmoor, Benchmark.\n").encode("latin-1")]
    total = len(parts[0])
    while total < size:
        out = []
        for _ in range(1000):
            text = _line(rng, {"hp": hp})
            # Two lines of text and a prompt, its status block before it.
            while text.startswith(";"):
                text = _line(rng, {"hp": hp})
            out.append(text)
            out.append(_sentence(rng, 6, 12) + "\n")
            roll = rng.random()
            if roll < 0.15:
                hp = max(1, min(420, hp + rng.randint(-25, 25)))
            elif roll < 0.25:
                mana = max(0, min(180, mana + rng.randint(-6, 6)))
            if rng.random() < 0.05:
                enemy = None if enemy else rng.choice(mobs)
                percent = 100
            elif enemy and rng.random() < 0.2:
                percent = max(0, percent - rng.randint(5, 20))
            if rng.random() < 0.05:
                i = rng.randrange(len(group))
                group[i] = (group[i][0], max(1, min(400, group[i][1] + rng.randint(-30, 30))))
            if rng.random() < 0.02:
                xpp = sorted((min(1000, v + rng.randint(0, 40)) for v in xpp), reverse=True)
            if rng.random() < 0.05:
                minute = (minute + 1) % 1440
            hour, m = divmod(minute, 60)
            block = tag("hp", "%d 420 %d 180 %d 230" % (hp, mana, move))
            block += tag("xpp", " ".join(str(v) for v in xpp))
            block += tag("skystate", "110 3 %d %d:%02d %s" % (minute, hour % 12 or 12, m, "am" if hour < 12 else "pm"))
            block += tag("group", "\n".join("%d 400 80 120 100 100 %s" % (h, ("-%s-" % n) if i == 0 else n)
                                              for i, (n, h) in enumerate(group)))
            if enemy:
                block += tag("enemyhp", "%d %s" % (percent, enemy))
            if rng.random() < 0.1:
                block += tag("b1", "Look\nlook") + tag("b2", "Score\nscore") + tag("b5", "Rest\nrest")
            out.append(block + "%s<%dhp %dm %dmv>%s0m\n" % (esc, hp, mana, move, esc))
        data = "".join(out).encode("latin-1")
        parts.append(data)
        total += len(data)
    data = b"".join(parts)
    cut = data.rfind(b"\n", 0, size)
    return data[:cut + 1]


def generate_realistic(size, seed=1):
    session = _session(random.Random(seed))
    # The server opens a session by naming the character.
    parts = [(tag("login", "Benchmark") + "Welcome back to Quellmoor, Benchmark.\n").encode("latin-1")]
    total = len(parts[0])
    while total < size:
        session.out = []
        for _ in range(200):
            session.episode()
        data = "".join(session.out).encode("latin-1")
        parts.append(data)
        total += len(data)
    data = b"".join(parts)
    # Cut at a line end outside any tag, so that no tag is left open.
    cut = size
    while True:
        cut = data.rfind(b"\n", 0, cut)
        if cut < 0 or _text_state_at(data, cut + 1):
            break
    return data[:cut + 1]


def _text_state_at(data, position):
    """Whether position lies in plain text (not inside a tag)."""
    return data.rfind(b";", 0, position) < 0 or scan(data[:position])[2]


def scan(data):
    """(tags, text lines, ends in text) of data read as the client's stream
    framing reads it: tags counted once each, the line feeds inside tag data
    (maps, groups, buttons) not counted as lines."""
    tags = 0
    lines = 0
    pos = 0
    n = len(data)
    while True:
        i = data.find(b";", pos)
        if i < 0:
            lines += data.count(b"\n", pos)
            return tags, lines, True
        lines += data.count(b"\n", pos, i)
        kind = data[i + 1:i + 2]
        if kind == b"s":
            name_end = data.find(b";", i + 2)
            data_end = data.find(b";", name_end + 1) if name_end >= 0 else -1
            if data_end < 0:
                return tags, lines, False
            tags += 1
            pos = data_end + 1
            if data[pos:pos + 1] == b"e":
                end = data.find(b";", pos + 1)
                if end < 0:
                    return tags, lines, False
                pos = end + 1
        elif kind == b"t":
            end = data.find(b";", i + 2)
            if end < 0:
                return tags, lines, False
            tags += 1
            pos = end + 1
        else:
            # ";;" is a literal semicolon, anything else a stray one shown as text.
            pos = i + 2
            if kind == b"\n":
                lines += 1
        if pos >= n:
            return tags, lines, True


def generate_untagged(size, seed=1):
    """The realistic corpus with its tags taken out: what its text alone costs."""
    data = generate_realistic(size, seed)
    return re.sub(rb";t[^;]*;", b"", re.sub(rb";s([^;]*);[^;]*;e\1;", b"", data))


kinds = {"realistic": generate_realistic, "light": generate_light, "untagged": generate_untagged,
         "status": generate_status}


def generate(size, seed=1, kind="realistic"):
    """size bytes (cut at a line end at or before size) of corpus."""
    return kinds[kind](size, seed)


if __name__ == "__main__":
    # whole_client_corpus.py [SIZE [KIND [OUT]]]: prints the figures of a
    # corpus, and writes it to OUT when given.
    import sys
    kind = sys.argv[2] if len(sys.argv) > 2 else "realistic"
    data = generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1 << 20, kind=kind)
    if len(sys.argv) > 3:
        with open(sys.argv[3], "wb") as out:
            out.write(data)
    tags, lines, _ = scan(data)
    print("%s: %d bytes, %d lines, %.1f bytes a line, %d tags (one per %.1f lines)" % (
        kind, len(data), lines, len(data) / lines, tags, lines / max(tags, 1)))
