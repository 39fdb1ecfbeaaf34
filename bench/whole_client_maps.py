"""Map texts for the whole-client benchmark's corpus.

A world of rooms larger than one map, laid out in the map's own cell grid
(rooms at odd cells, passages between them, corners at even cells), and a
walker that moves through it. Each step gives the text of the "map" tag the
server sends for the room entered: the 23 x 23 cells around the player, the
slide letter of the move, and the "dirs" tag data of the room's exits. The
same seed always gives the same world and walk.
"""
import random

grid = 23  # cells across one map
half = grid // 2

# Map letters: a cell value v is sent as the byte v + 64.
link_plain, link_green_door, link_red_door, link_wall = 1, 2, 3, 4

# Room flags as the automap draws them.
flag_star, flag_road, flag_trail, flag_up, flag_down = 1, 2, 4, 8, 16

# Cardinal moves: (slide letter, room step, exit bit).
moves = {
    "north": ("A", (0, -1), 1),
    "east": ("B", (1, 0), 4),
    "south": ("C", (0, 1), 16),
    "west": ("D", (-1, 0), 64),
}
diagonal_bits = {(1, -1): 2, (1, 1): 8, (-1, 1): 32, (-1, -1): 128}


def _ch(value):
    return chr(64 + value)


class World:
    def __init__(self, rng, rooms=96):
        self.rooms = rooms
        self.size = 2 * rooms + 1
        n = self.size
        # Five fields per cell: terrain, flags, room value, extra, link.
        self.cells = [[0] * 5 for _ in range(n * n)]
        regions = [3, 4, 5, 8, 15, 28, 2, 10, 7, 29, 0, 19, 31]
        for ry in range(rooms):
            for rx in range(rooms):
                if rng.random() < 0.3:
                    continue
                c = self.cell(2 * rx + 1, 2 * ry + 1)
                area = (rx // 12) + 3 * (ry // 12)
                c[0] = rng.randrange(35) if rng.random() < 0.1 else regions[area % len(regions)]
                roll = rng.random()
                c[1] = (flag_road if roll < 0.25 else flag_trail if roll < 0.4 else flag_star if roll < 0.45
                        else flag_up if roll < 0.5 else flag_down if roll < 0.55 else 0)
                c[2] = 1 + rng.randrange(62)
                c[3] = rng.randrange(63)
        for y in range(n):
            for x in range(n):
                north_south = (x & 1) and not (y & 1)
                east_west = not (x & 1) and (y & 1)
                if north_south and self.room(x, y - 1) and self.room(x, y + 1):
                    self.cell(x, y)[4] = self._link(rng)
                elif east_west and self.room(x - 1, y) and self.room(x + 1, y):
                    self.cell(x, y)[4] = self._link(rng)
                elif not (x & 1) and not (y & 1):
                    # Corners are closed both ways unless a diagonal leads through.
                    low = high = link_wall
                    if rng.random() < 0.15 and self.room(x - 1, y - 1) and self.room(x + 1, y + 1):
                        low = self._link(rng)
                    if rng.random() < 0.15 and self.room(x + 1, y - 1) and self.room(x - 1, y + 1):
                        high = self._link(rng)
                    self.cell(x, y)[4] = low | (high << 16)

    @staticmethod
    def _link(rng):
        roll = rng.random()
        return link_plain if roll < 0.7 else link_green_door if roll < 0.8 else link_red_door if roll < 0.85 \
            else link_wall

    def cell(self, x, y):
        return self.cells[y * self.size + x]

    def field(self, x, y, f):
        if x < 0 or y < 0 or x >= self.size or y >= self.size:
            return 0
        return self.cells[y * self.size + x][f]

    def room(self, x, y):
        return self.field(x, y, 2) != 0

    def open_between(self, x, y, dx, dy):
        """Whether the room at cell (x, y) leads to its neighbour (dx, dy) rooms away."""
        if not self.room(x + 2 * dx, y + 2 * dy):
            return False
        if dx and dy:
            v = self.field(x + dx, y + dy, 4)
            part = v & 63 if dx == dy else (v >> 16) & 63
            return part != link_wall
        return self.field(x + dx, y + dy, 4) not in (0, link_wall)

    def exits(self, x, y):
        mask = 0
        for _, (dx, dy), bit in moves.values():
            if self.open_between(x, y, dx, dy):
                mask |= bit
        for (dx, dy), bit in diagonal_bits.items():
            if self.open_between(x, y, dx, dy):
                mask |= bit
        flags = self.field(x, y, 1)
        if flags & flag_up:
            mask |= 256
        if flags & flag_down:
            mask |= 512
        return mask

    def map_text(self, x, y, slide, square=""):
        """The map tag's text around the room at cell (x, y)."""
        x0, y0 = x - half, y - half
        f = self.field
        out = [slide]
        for cy in range(0, grid, 2):
            out.append("".join(_ch(f(x0 + cx, y0 + cy, 4)) for cx in range(1, grid, 2)))
            out.append("\n")
        for cy in range(1, grid, 2):
            out.append("".join(_ch(f(x0 + cx, y0 + cy, 4)) for cx in range(0, grid, 2)))
            out.append("\n")
        for shift in (0, 16):
            for cy in range(0, grid, 2):
                out.append("".join(_ch((f(x0 + cx, y0 + cy, 4) >> shift) & 63) for cx in range(0, grid, 2)))
                out.append("\n")
        for cy in range(1, grid, 2):
            out.append("".join("".join(_ch(f(x0 + cx, y0 + cy, k)) for k in range(4)) for cx in range(1, grid, 2)))
            out.append("\n")
        out.append(square)
        return "".join(out)


def dirs_data(mask):
    """The "dirs" tag's data: the pad on, and the exits as two letters."""
    return "on %s%s" % (chr(ord("A") + (mask >> 5)), chr(ord("A") + (mask & 31)))


class Walker:
    """Walks the world room by room; every step is one map."""

    def __init__(self, rng, world):
        self.rng = rng
        self.world = world
        self.x, self.y = self._any_room()
        self.heading = "north"

    def _any_room(self):
        w = self.world
        while True:
            x = 2 * self.rng.randrange(w.rooms) + 1
            y = 2 * self.rng.randrange(w.rooms) + 1
            if w.room(x, y) and w.exits(x, y) & 0x55:
                return x, y

    def step(self):
        """Moves one room; returns (map text, dirs data, terrain)."""
        w = self.world
        choices = [name for name, (_, (dx, dy), _) in moves.items() if w.open_between(self.x, self.y, dx, dy)]
        if not choices:
            # A dead end with no way on: the player recalls somewhere else,
            # and the map grows out of a square.
            self.x, self.y = self._any_room()
            slide, square = "@", "A"
        else:
            # Keep walking the same way most of the time, as players do.
            name = self.heading if self.heading in choices and self.rng.random() < 0.7 else self.rng.choice(choices)
            self.heading = name
            letter, (dx, dy), _ = moves[name]
            self.x += 2 * dx
            self.y += 2 * dy
            slide, square = letter, ""
        text = w.map_text(self.x, self.y, slide, square)
        return text, dirs_data(w.exits(self.x, self.y)), w.field(self.x, self.y, 0)
