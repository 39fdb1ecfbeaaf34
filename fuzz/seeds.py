#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into <out>/<target>/, from the
cases the unit tests use (tests/client, tests/text, tests/net, tests/config,
tests/foundation). Usage: seeds.py <out>"""
import gzip
import hashlib
import os
import random
import struct
import sys
import zlib

ESC = "\x1b"


def b(s):
    return s.encode("latin-1") if isinstance(s, str) else s


STREAM = [
    "plain text\n",
    "a;;b\n",
    ";szqmap;line one\nline two;ezqmap;",
    ";tzqbclear;",
    ";szqlogin;on BC;ezqlogin;",
    "before;sdirs;on AB;edirs;after",
    ";sx;data\r\nmore;ex;",
    "\xff\xfb\x01password: \xff\xfc\x01\n",
    "\xff\xfd\x01echo back\xff\xfe\x01",
    "bell\x07 rings",
    "stray ; semicolon;x;y",
    ";s" + "n" * 70 + ";",
    ";sbig;" + "d" * 300 + ";ebig;",
    "Welcome to " + ESC + "[1m" + ESC + "[31mQuellmoor" + ESC + "[0m!\n",
]

TAGS = [
    ("map", "..#..\n.@#..\n"), ("walkfail", "north"), ("dirs", "on AB"), ("dirs", "off"),
    ("hp", "150 300 80 120 40 90"), ("enemyhp", "75 a large rat"), ("xpp", "995 400 120"),
    ("skystate", "110 3 1350 10:30 pm"), ("icons", "10101"), ("b3", "Kill\nkill rat"), ("bf2", "\n\nCast heal on self"),
    ("group", "100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-\n1 2 3 4 5 6 .Cleric.\r\n"),
    ("window_create", "who\nWho is online\n40 10\nwho\n\n"), ("divert", "who"), ("undivert", ""),
    ("login", "on"), ("sound", "weather/rain 50"), ("bclear", ""), ("b1", "Look\nlook"),
    ("bf2", "Score\nscore"), ("window_create", "stats\nStats\n40 10\nscore\nnoscroll nowrap"),
    ("divert", "stats"), ("undivert", ""), ("append", "stats"), ("unappend", ""),
    ("chdiv", "gossip"), ("chudiv", ""), ("config", "local_echo 1"), ("skystate", "3 12 1"),
    ("icons", "sleep burn"), ("hp", "10 20 30 40 50 60"), ("enemyhp", "55 a goblin"), ("xpp", "10 20 30"), ("areaname", "Old Town"), ("combat", "x"), ("ncombat", "x"),
    ("group", "Anna 10 20\nBert 5 5"), ("event", "colorflash red"), ("event", "zqpong"),
    ("event", "newcreate"), ("event", "logoff"), ("uuid", "ABCDEF0123"),
]

COMMANDS = ["look", "//commands", "//help", "//version", "//ping", "//debug 2", "//history",
            "//clear", "//cclear", "connect 4000", "quit", "say hello;there", "//disconnect"]

HTTP_ANSWERS = [
    "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6 ; x\r\n world\r\n"
    "0\r\nX-Checksum: 1234\r\nX-More: yes\r\n\r\n",
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx",
    "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n",
    "HTTP/1.0 200 OK\r\n\r\nuntil close",
    "HTTP/1.1 200 OK\nContent-Length: 2\n\nab",
    "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff0\r\nab",
    "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Max-Age=60\r\nContent-Length: 0\r\n\r\n",
]

HTTP_REQUESTS = [
    "GET / HTTP/1.1\r\nHost: h\r\n\r\n",
    "GET /a/b?x=1 HTTP/1.1\r\n\r\n",
    "HEAD / HTTP/1.1\r\n\r\n",
    "GET http://h/p HTTP/1.1\r\nHost: other\r\n\r\n",
    "GET / HTTP/1.1\r\nHost: h\r\nCookie: p_a=1; p_b=2 c=3\r\n\r\n",
    "POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Type: text/plain\r\n\r\nabc",
    "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
    "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /2 HTTP/1.1\r\nConnection: close\r\n\r\n",
    "GET /x\r\nHost: h\r\n\r\n",
]

CHAR_CONFIG = (
    "<single_config>\n  <name>Anna</name>\n  <font>Monospace</font>\n  <font_size>12</font_size>\n"
    "  <button_font>Sans</button_font>\n  <button_font_size>9</button_font_size>\n"
    "  <local_echo>1</local_echo>\n  <current_layout>2</current_layout>\n"
    "  <automap_size>11</automap_size>\n  <input_height>48</input_height>\n"
    "  <popup_window_list>\n    <single_popup_window>\n      <name>stats</name>\n      <x>10</x>\n"
    "      <y>20</y>\n      <width>300</width>\n      <height>200</height>\n    </single_popup_window>\n"
    "  </popup_window_list>\n</single_config>\n")

SYSTEM_CONFIG = (
    '<?xml version="1.0" encoding="UTF-8"?>\n<system_config_list>\n  <curr_config>Anna</curr_config>\n'
    "  <system_audio_enable>1</system_audio_enable>\n  <uuid>ABCDEF0123456789</uuid>\n"
    "  <uuid_create_time>1700000000</uuid_create_time>\n  <voting_reminders>1</voting_reminders>\n"
    "  <future_feature>\n    <deeper><x>1</x></deeper>\n  </future_feature>\n"
    "  <note>Rock &amp; &lt;Roll&gt;</note>\n  <data><![CDATA[48656c6c6f]]></data>\n"
    + CHAR_CONFIG + "</system_config_list>\n")

ANSI = [
    ESC + "[1m" + ESC + "[31mred" + ESC + "[0m plain\n",
    ESC + "[7mreverse" + ESC + "[22m" + ESC + "[32mgreen\n",
    "a long line " * 40 + "\n",
    "tab\there\x01\x80\xff\n" + ESC + "[5;33mblink;semi\n",
    "*says*\nAnna says 'hello'\n",
    "see http://www.example.com/path?x=1 now\n",
]

URLS = ["see http://www.example.com/a?b=c now", "www.quellmoor.example", "ftp://files.example/x.txt",
        "(https://a.b/c).", "mailto:x@y", "http://", "a www. b"]

WORDS = ["look\0l\0look listen", "-verbose\0-verb\0", "say hello there\0say\0hello",
         "--force now\0-force\0", "12abc\0", "a*b*c\0abc", "NULL\0x\0one two three"]

RECORDS = ["\x00line one\nline two\n", "\x01text~~more~Anext~rest", "\x02;semi field;x",
           "\x03junk #pound string\n", "\x04 #tag value\n", "\x05long;x", "\x06#QUELLMOOR 1\n",
           "\x07 1 2 3 4 5 6 7 8 9 10 11 12 13\n", "\x08 1.5 2.5 -3e2\n", "\x09 1 2 3\n",
           "\x0a 4 5 6\n", "\x03no pound here\n"]


MANIFEST = ("# Quellmoor sound pack\n0123456789abcdef 10 door.ogg\n"
            "  \t0123456789abcdef99   7\tweather/rain.ogg\n0123456789 5 name with blanks \n"
            "0123456789 -3 a\n0123456789 42abc custom/x.ogg\r\n\n# comment\n0123456789 1 tmp/../x\n")
EXCLUDE = "# never update\n  weather/rain.ogg\n\n\tdoor.ogg\n"


# The panels' tag data, from the tests' tables (tests/panels, tests/client).
PANEL_TAGS = [
    ("group", "100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-\nbad\n1 1 1 1 1 1 Late"),
    ("group", "1 1 1 1 1 1 Alice\n1 1 1 1 1 1 .Scout\n1 1 1 1 1 1 -Bob\n1 1 1 1 1 1 -Cid"),
    ("group", "-5 -1 0 0 0 0 -\n99999999999 2 3 4 5 6 Gus"),
    ("group", "".join("1 1 1 1 1 1 m%d\n" % i for i in range(70))),
    ("skystate", "110 3 720 12:00 pm"), ("skystate", "011 3 720 12:00 pm\r\nmore"), ("skystate", "x1 4 60 1:00 am"),
    ("skystate", "110 3 -40 dawn"), ("skystate", "110 3 99999 late"), ("skystate", "110 sea 720 noon"),
    ("icons", "01x1"), ("icons", "0000011111"),
    ("b3", "Kill\nkill rat"), ("b12", "Say\r\r\nsay hi\nsmile"), ("b5t", "Kill\nkill"), ("b13", "x\ny"),
    ("b99999999999999999999", "x\ny"), ("bf2", "\n\nCast heal on self"), ("bf8", "Flee\r\nignored"),
    ("bf9", "x"), ("bf1", "Supercalifragilistic expialidocious spell of doom"),
    ("hp", "150 300 80 120 40 90"), ("hp", "-5 0 2147483647 1 99999 100000"), ("xpp", "995 400 120 5 900 30"),
    ("enemyhp", "75 a large rat"), ("enemyhp", "-3"), ("switches", "\x01\x01\x01"), ("switches", "\x01\x00\x01"),
    ("ping", "120"), ("ping", "999999999"), ("progress", "42.5"), ("progress", "nan"), ("progress", "1e308"),
    ("bclear", ""), ("reset", ""),
]


def panel_inputs():
    yield bytes([0]) + b("\0".join(x for pair in PANEL_TAGS for x in pair))
    for i, (name, data) in enumerate(PANEL_TAGS):
        yield bytes([(i * 53) & 0xff]) + b(name + "\0" + data)


def map_text(rooms, links=None, slide="@", square=""):
    """A map text from {(x, y): (terrain, flags, value, extra)} rooms and
    {(x, y): value} links, in the sections' order (as the tests' generator)."""
    grid = {}
    for (x, y), fields in rooms.items():
        grid[(x, y)] = list(fields) + [0]
    for (x, y), value in (links or {}).items():
        grid[(x, y)] = [0, 0, 0, 0, value]
    def cell(x, y, f):
        return grid.get((x, y), [0, 0, 0, 0, 0])[f]
    ch = lambda v: chr(v + 64)
    out = slide
    for y in range(0, 23, 2):
        out += "".join(ch(cell(x, y, 4)) for x in range(1, 23, 2)) + "\n"
    for y in range(1, 23, 2):
        out += "".join(ch(cell(x, y, 4)) for x in range(0, 23, 2)) + "\n"
    for shift in (0, 16):
        for y in range(0, 23, 2):
            out += "".join(ch((cell(x, y, 4) >> shift) & 63) for x in range(0, 23, 2)) + "\n"
    for y in range(1, 23, 2):
        out += "".join("".join(ch(cell(x, y, f)) for f in range(4)) for x in range(1, 23, 2)) + "\n"
    return out + square


def varied_map(rng, slide):
    """A map as the tests' generator makes them: about a third of the rooms
    missing, regions of terrain with strays, every mark, passages, doors and
    walls between neighbours, and now and then an open diagonal."""
    regions = (3, 4, 5, 8, 15, 28, 2, 10, 7, 29)
    rooms = {}
    for y in range(1, 23, 2):
        for x in range(1, 23, 2):
            if (x, y) != (11, 11) and rng.randrange(3) == 0:
                continue
            terrain = rng.randrange(35) if rng.randrange(8) == 0 else regions[(x // 8 + 2 * (y // 8)) % 10]
            rooms[(x, y)] = (terrain, rng.choice((0, 0, 1, 2, 2, 4, 8, 16)), 1 + rng.randrange(62), rng.randrange(63))
    link = lambda: rng.choice((1, 1, 1, 1, 1, 1, 2, 3, 4, 4))
    links = {}
    for y in range(23):
        for x in range(23):
            if x % 2 and not y % 2 and (x, y - 1) in rooms and (x, y + 1) in rooms:
                links[(x, y)] = link()
            elif not x % 2 and y % 2 and (x - 1, y) in rooms and (x + 1, y) in rooms:
                links[(x, y)] = link()
            elif not x % 2 and not y % 2:
                is_open = rng.randrange(6) == 0
                a = link() if is_open and (x - 1, y - 1) in rooms and (x + 1, y + 1) in rooms else 4
                c = link() if is_open and (x + 1, y - 1) in rooms and (x - 1, y + 1) in rooms else 4
                links[(x, y)] = a | (c << 16)
    return map_text(rooms, links, slide)


def map_inputs():
    rooms = {(11, 11): (3, 1, 1, 0), (13, 11): (5, 2, 1, 0), (9, 11): (12, 4, 1, 0), (11, 9): (34, 8, 1, 0),
             (11, 13): (40, 16, 1, 0)}
    links = {(12, 11): 1, (10, 11): 2, (11, 10): 3, (11, 12): 4, (12, 12): 1 | (2 << 16), (10, 10): 2 << 16}
    maps = [map_text(rooms, links), map_text(rooms, links, "A", "A"), map_text(rooms, None, "E", "B"),
            map_text({}, None, "H"), map_text(rooms, links)[:200], "A" + "\x7f" * 40 + "\n" + "\x01" * 10]
    maps += [varied_map(random.Random(seed), slide) for seed, slide in ((1, "@"), (2, "B"), (3, "G"), (4, "E"))]
    for i, m in enumerate(maps):
        # op 0 feeds it while animating, op 1 parses it at once and checks the
        # round trip, op 2 bumps, op 3 ticks, op 4 sets the exits, op 5 moves the mouse.
        yield bytes([11 | (i & 1) << 7]) + b("\0".join(["\x01" + m, "\x00" + m, "\x00" + m, "\x03",
                                                        "\x02" + "3", "\x04\x03\xff", "\x05\x02\x00\x00\x01\x30\x30",
                                                        "\x0f", "\x02" + "9"]))


POPUPS = ["who\nWho is online\n40 10\nwho\n\n", "a\nb\n5 6\nx\nNoScroll  foo NOWRAP menuonly",
          "a\nb\n99999999999 -5\nx\n", "a\nT\x01\xe9!\n1 1\nx\n", "who\nWho", "\nt\n1 1\nx\n",
          "n" * 100 + "\nt\n1 1\nx\n", "Rock & <Roll>\nr\n1 1\nr\nmenuonly\n", " spaced name \nt\n2 2\nx\n"]


def popup_inputs():
    yield b("\0".join(POPUPS + ["\x00\x03", "\x04\x03", "\x01\x5e", "\x02"] + POPUPS + ["\x03"] + POPUPS))
    for p in POPUPS:
        yield b(p)
    yield b("\0".join("p%d\nt\n1 1\nx\n%s" % (i, "menuonly" if i % 3 == 0 else "") for i in range(70)))


def channel_inputs():
    ops = ["\x00gossip", "\x02some text", "\x00auction", "\x02more", "\x03", "\x0b", "\x04", "\x05",
           "\x06gossip", "\x02x", "\x01", "\x02lost", "\x00" + "c" * 60, "\x07", "\x00(all)"]
    yield bytes([0]) + b("\0".join(ops))
    yield bytes([3]) + b("\0".join("\x00c%d\0\x02t" % i for i in range(40)))


def http_client_inputs():
    for i, a in enumerate(HTTP_ANSWERS):
        yield bytes([i & 3]) + b(a)


def http_server_inputs():
    for i, r in enumerate(HTTP_REQUESTS):
        yield bytes([(i * 37) & 0xff]) + b(r)


def tag_inputs():
    modes = [0, 2, 6, 0x72, 1]
    for m in modes:
        parts = []
        for name, data in TAGS:
            parts += [name, data]
        for i, c in enumerate(COMMANDS):
            parts += ["/s" if i % 2 else "/c", c]
        yield bytes([m]) + b("\0".join(parts))
    for name, data in TAGS:
        yield bytes([2]) + b(name + "\0" + data)


def ansi_inputs():
    for i, t in enumerate(ANSI):
        head = bytes([40, 10, i * 17 & 0xff, i & 3]) + struct.pack("<i", [0, 5, -3, 2**31 - 1, -2**31, 100][i])
        yield head + b(t)


def xml_inputs():
    for script in [b"\x00\x02\x02\x02\x00\x01\x04\x03", b"\x00\x00\x05\x06\x07\x13\x22\x44"]:
        yield script + b(SYSTEM_CONFIG)
        yield script + b(CHAR_CONFIG)


TARGETS = {
    "stream_framing": [bytes([i]) + b(s) for i, s in enumerate(STREAM)],
    "server_stream": [bytes([m]) + b("".join(STREAM)) for m in (0, 2, 6, 0x72)] +
                     [bytes([2]) + b(";s%s;%s;e%s;" % (n, d, n)) for n, d in TAGS],
    "tag_dispatcher": list(tag_inputs()),
    "ansi_text": list(ansi_inputs()),
    "http_client": list(http_client_inputs()),
    "http_server": list(http_server_inputs()),
    "settings_files": [b(SYSTEM_CONFIG), b(CHAR_CONFIG), b('<?xml version="1.0"?>\n<x/>\n')],
    "xml_reader": list(xml_inputs()),
    "record_readers": [b(r) for r in RECORDS],
    "url_extract": [b(u) for u in URLS],
    "base64": [b"", b"aGVsbG8=", b"aGVsbG8gd29ybGQ", b"\x05!!!!", b"Zm9v\nYmFy"],
    "words": [b(w) for w in WORDS],
    "panel_tags": list(panel_inputs()),
    "map_text": list(map_inputs()),
    "window_create": list(popup_inputs()),
    "channels": list(channel_inputs()),
    "sound_pack": [bytes([m]) + b(t) for m in (0, 1, 3, 0x41) for t in (MANIFEST, EXCLUDE)] +
                  [bytes([0]) + zlib.compress(b(MANIFEST)), bytes([4]) + gzip.compress(b(MANIFEST))],
}


def main():
    out = sys.argv[1]
    for target, inputs in TARGETS.items():
        d = os.path.join(out, target)
        os.makedirs(d, exist_ok=True)
        for data in inputs:
            name = hashlib.sha1(data).hexdigest()
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
