#!/usr/bin/python3
"""Draws the sample art of the content pack.

    make-art.py CONTENT OUT

Reads the layouts, sprite sheets and tables of CONTENT and writes every picture they and the
game's code name into OUT, in the forms the game loads: plain PNG files, sprite-frame sheets
(a PNG and its frame list), the medium card faces that the reveal loads through the protected
read (written plain; the packer protects them), the bitmap font of the battle's numbers, the
digit strip of the number labels, and the armature sheets as compressed textures (".pvr.ccz",
the container described in content/README-layouts.md, written unsealed; the packer seals them
with the texture key).

Everything is drawn from the content alone with fixed encoder settings, so two runs give the
same bytes. Run by the build; needs Debian's python3-pil and fonts-wqy-microhei.
"""

import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# --- palette ------------------------------------------------------------------------------------
# Ink backdrops, parchment panels, vermilion buttons, gold accents: every picture takes its
# colours from here so that the screens read as one game.
INK = (26, 30, 46)
INK_LIGHT = (52, 60, 86)
PAPER = (246, 236, 210)
PAPER_SHADE = (232, 214, 178)
EDGE = (132, 88, 44)
VERMILION = (168, 46, 36)
VERMILION_LIGHT = (204, 78, 58)
VERMILION_DARK = (112, 28, 22)
JADE = (38, 118, 96)
JADE_LIGHT = (70, 160, 130)
GOLD = (226, 180, 74)
GOLD_DARK = (150, 108, 30)
SILVER = (190, 198, 210)
BRONZE = (182, 116, 64)
GREY = (132, 132, 136)
GREY_DARK = (82, 82, 88)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

STAR_FRAMES = {"tong": BRONZE, "yin": SILVER, "jin": GOLD}
# School colours (0 none, then the six schools) and state colours, for portraits and icons.
SCHOOLS = [(120, 120, 120), (64, 110, 170), (60, 140, 90), (70, 70, 70), (150, 40, 40),
           (170, 120, 40), (110, 60, 150), (40, 40, 40)]
SCHOOL_NAMES = ["无", "儒", "道", "墨", "法", "纵", "阴", "武"]
STATES = [(90, 90, 90), (30, 30, 30), (150, 40, 60), (40, 90, 150), (60, 60, 120),
          (120, 70, 30), (150, 120, 40), (80, 120, 60), (100, 100, 140), (60, 120, 120)]

# Texts drawn on pictures that are captions (pictures the layouts give no label or title).
CAPTIONS = {
    "jinruzhandou.png": "进入战斗", "shengli.png": "胜利", "huode.png": "获得",
    "canzhan.png": "参战", "yixuanze.png": "已选择", "yishenqing.png": "已申请",
    "1qianghua.png": "强化", "10kapai.png": "卡牌", "1jinjie.png": "进阶", "1fuka.png": "副卡",
    "hot.png": "热卖", "sale.png": "特惠", "new.png": "新", "clear.png": "通关",
    "zhandouli.png": "战斗力", "shengming.png": "生命", "kaichang.png": "战斗开始",
    "monsterkaichang.png": "敌军来袭", "huodong.png": "活动", "zhongzhuanzhan.png": "中转",
    "shenqing.png": "申请", "rmb.png": "¥", "tt_lv.png": "LV", "qd_qiandao.png": "已签",
    "xing.png": "★★★", "zhangjiedi.png": "", "jiangli_di.png": "", "shibai_di.png": "",
    "friend_btn.png": "援", "friend_non.png": "无",
    "xs_zhiyin.png": "点这里", "newguide_next.png": "▶", "serverstatusgreen.png": "",
}

# The boxes behind dark (ink or brown) texts.
LIGHT_PANELS = {"custompop/wenzidi.png", "motaidialog/wenzidi.png", "tovacard/small/small_lv.png"}

# Pictures the game's code names (the layouts do not), with the size each is shown at. Every frame
# goes into the common sheet, which every layout loads (and into a committed sheet listing it).
COMMON_SHEET = "gongyong/gongyong0.plist"
CODE_FRAMES = {
    # the guide: its arrow, its dark mask (one pixel scaled over the window) and the hand
    "xs_jiantou.png": (80, 110, "arrow"), "bantoubg.png": (4, 4, "mask"),
    # main scene, shop, transit station, sign-in, settings
    "tt_exp.png": (90, 90, "ring"), "sc_diamond.png": (80, 80, "diamond"),
    "hot.png": (60, 40, "badge"), "sale.png": (60, 40, "badge"), "money.png": (64, 64, "coin"),
    "banner.png": (540, 110, "row"), "qd_money.png": (96, 96, "coin"),
    "qd_diamond.png": (96, 96, "diamond"), "qd_qiandao.png": (96, 96, "stamp"),
    "jiangliditu.png": (124, 150, "lit"), "on.png": (140, 60, "switch_on"),
    "off.png": (140, 60, "switch_off"),
    # server list, friends, card pickers, enhancement, deck
    "serverbg.png": (420, 70, "row"), "serverstatusgreen.png": (24, 24, "lamp"),
    "new.png": (80, 40, "badge"), "xuanzhong.png": (540, 130, "highlight"),
    "xuanxiang2.png": (540, 130, "row"), "yixuanze.png": (90, 34, "badge"),
    "canzhan.png": (90, 34, "badge"), "anniu3.png": (200, 64, "button_jade"),
    "yishenqing.png": (90, 34, "badge"), "fenye3.png": (180, 60, "tab_button_disabled"),
    "1qianghua.png": (200, 50, "caption"), "10kapai.png": (200, 50, "caption"),
    "1jinjie.png": (200, 50, "caption"), "1fuka.png": (200, 50, "caption"),
    "dian.png": (120, 24, "stars"), "suo.png": (48, 56, "lock"), "clear.png": (80, 40, "badge"),
    # stage maps: chapter maps, stage buttons, roads and their dots
    "map1.png": (560, 290, "map"), "map2.png": (560, 290, "map"), "guanqia4.png": (18, 18, "dot"),
    "daolu1.png": (14, 70, "road"), "daolu2.png": (70, 70, "road_curve"),
    "putong_1.png": (76, 76, "stage_current"), "putong_2.png": (76, 76, "stage_pressed"),
    "putong_3.png": (76, 76, "stage_cleared"), "putong_4.png": (76, 76, "stage_pressed"),
    "putong_5.png": (76, 76, "stage_locked"), "boss_1.png": (96, 96, "stage_current"),
    "boss_2.png": (96, 96, "stage_pressed"), "boss_3.png": (96, 96, "stage_cleared"),
    "boss_4.png": (96, 96, "stage_pressed"), "boss_5.png": (96, 96, "stage_locked"),
    # the draw's card backs and their glow, by star
    "yinkabei.png": (228, 320, "back_yin"), "jinkabei.png": (228, 320, "back_jin"),
    "tongkabei.png": (228, 320, "back_tong"), "tongkafaguang.png": (228, 320, "glow_tong"),
    "yinkafaguang.png": (228, 320, "glow_yin"), "jinkafaguang.png": (228, 320, "glow_jin"),
    # the battle: range marker, pointer, banners, combo backdrop and flash
    "fanwei.png": (180, 300, "range"), "zhishi.png": (48, 60, "pointer"),
    "kaichang.png": (200, 60, "banner"), "monsterkaichang.png": (200, 60, "banner"),
    "stars.png": (40, 40, "spark"), "blackbg.png": (640, 560, "blackout"),
    "baimengban.png": (30, 150, "flash"), "chilun.png": (120, 120, "wheel"),
    "kapai_xiao.png": (106, 150, "card_slot"),
    "qianghuasucaiBG.png": (100, 100, "card_slot"), "qianghuakaBG.png": (228, 320, "card_slot"),
    "qianghuakaBGnon.png": (228, 320, "card_slot"), "xiaofangge.png": (90, 90, "card_slot"),
}
for _n in range(0, 8):
    CODE_FRAMES["group_%d.png" % _n] = (40, 40, "school_%d" % _n)

# Files the code names (size, style); card, monster, material and prop pictures come from the
# tables below.
CODE_FILES = {
    "zdbg/1280.png": (640, 1136, "battlefield_0"), "zdbg/1281.png": (640, 1136, "battlefield_1"),
    "zdbg/1282.png": (640, 1136, "battlefield_2"), "zhandou/streak.png": (16, 16, "streak"),
    "icons/gold.png": (80, 80, "coin"), "tovacard/small/small_lv.png": (36, 18, "level_plate"),
}
for _star, _key in ((1, "tong"), (2, "tong"), (3, "yin"), (4, "yin"), (5, "jin")):
    CODE_FILES["tovacard/small/small_%s.png" % _key] = (106, 150, "frame_small_" + _key)
    CODE_FILES["tovacard/head/head_%s.png" % _key] = (100, 104, "frame_head_" + _key)
    CODE_FILES["tovacard/small/%dxing.png" % _star] = (60, 14, "stars_%d" % _star)
    CODE_FILES["tovacard/head/%dxing.png" % _star] = (60, 14, "stars_%d" % _star)
for _n in range(0, 8):
    CODE_FILES["tovacard/small/group_%d.png" % _n] = (24, 24, "school_%d" % _n)
    CODE_FILES["tovacard/head/group_%d.png" % _n] = (22, 22, "school_%d" % _n)

# The armatures and their sheets: each sheet is a compressed texture with its frame list.
ARMATURES = {
    "animate/start/start": {"name": "start", "sheets": 2, "frames": 4, "size": (420, 160),
                            "style": "title", "animations": [("start", 2.0, True)]},
    "hero/hero": {"name": "hero", "sheets": 1, "frames": 4, "size": (200, 240), "style": "hero",
                  "animations": [("hero_daiji", 2.0, True), ("hero_gongji", 0.8, False)]},
}

ARMATURE_FOLDERS = ("animate/", "miaozhunjing/", "suduxian/", "shuaguang/", "hero/")

BITMAP_FONT = "fonts/futura-48.fnt"
BITMAP_FONT_CHARS = "0123456789+-/"


# --- reading the content ------------------------------------------------------------------------

def read_json(path):
    """Reads a layout or sheet as the engine does: comments and trailing commas allowed."""
    text = open(path, encoding="utf-8").read()
    out, i, n, quoted = [], 0, len(text), False
    while i < n:
        c = text[i]
        if quoted:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
            out.append(c)
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        else:
            out.append(c)
        i += 1
    return json.loads(re.sub(r",(\s*[}\]])", r"\1", "".join(out)))


def read_table(content, name):
    rows = []
    for row in ET.parse(os.path.join(content, name)).getroot():
        rows.append({field.tag: (field.text or "").strip() for field in row})
    return rows


class Inventory:
    """Every picture to draw: name -> [width, height, style]; frames also carry their sheet."""

    def __init__(self):
        self.files = {}
        self.frames = {}
        self.sheet_of = {}  # frame -> the committed sheets listing it
        self.sheets = {}    # sheet name -> {"texture": name}

    def want(self, table, name, size, style):
        if not name:
            return
        known = table.get(name)
        if known is None:
            table[name] = [size[0], size[1], style]
        elif size[0] * size[1] > known[0] * known[1]:
            # Shown at several sizes: drawn at the largest, the others scale it down.
            known[0], known[1] = size

    def scan_layouts(self, content):
        for folder, _, names in sorted(os.walk(content)):
            for name in sorted(names):
                if not name.endswith(".csb"):
                    continue
                path = os.path.join(folder, name)
                document = read_json(path)
                if "root" in document:
                    self.scan_widget(document["root"], None)

    def scan_widget(self, widget, parent_size):
        size = widget.get("size")
        cls = widget.get("class", "")
        slots = {"texture": "image", "normal": "button", "pressed": "button_pressed",
                 "disabled": "button_disabled", "backgroundImage": "panel", "bar": "slider_bar",
                 "progressBar": "slider_fill", "ball": "slider_ball"}
        for key, role in slots.items():
            texture = widget.get(key)
            if not isinstance(texture, dict) or not texture:
                continue
            if cls == "LoadingBar":
                role = "bar"
            elif role == "image" and cls == "ImageView" and "xuetiao" in str(texture):
                role = "bar"
            want_size = tuple(size) if size else None
            if "file" in texture:
                self.want(self.files, texture["file"], want_size or (64, 64), role)
            elif "frame" in texture:
                self.want(self.frames, texture["frame"], want_size or (64, 64), role)
        if cls == "LabelAtlas" and widget.get("charMap"):
            w, h = widget.get("itemWidth", 16), widget.get("itemHeight", 24)
            start = widget.get("startChar", "0")
            self.files.setdefault(widget["charMap"], [w * 10, h, "digits:%s" % start])
        for child in widget.get("children", []):
            self.scan_widget(child, size)

    def scan_sheets(self, content):
        for folder, _, names in sorted(os.walk(content)):
            for name in sorted(names):
                if not name.endswith(".plist"):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), content)
                document = read_json(os.path.join(folder, name))
                self.sheets[rel] = {"texture": document.get("texture", rel[:-6] + ".png")}
                for frame, entry in document.get("frames", {}).items():
                    self.sheet_of.setdefault(frame, []).append(rel)
                    rect = entry.get("rect", [0, 0, 64, 64])
                    if frame not in self.frames:
                        self.frames[frame] = [int(rect[2]), int(rect[3]), "image"]

    def add_code(self):
        for name, (w, h, style) in CODE_FRAMES.items():
            self.frames[name] = [w, h, style]
        for name, (w, h, style) in CODE_FILES.items():
            self.files[name] = [w, h, style]

    def add_tables(self, content):
        seen = set()
        for card in read_table(content, "xml/card_dt.xml"):
            number = int(card["id"]) // 10
            if number in seen:
                continue
            seen.add(number)
            info = (card["name"], int(card["star"]), int(card["group"]), int(card["country"]),
                    int(card.get("base_attack", "0") or 0), int(card.get("base_hp", "0") or 0))
            self.files["card/small/%d_s.png" % number] = [96, 120, ("card_small", info)]
            self.files["card/medium/%d_m.png" % number] = [228, 320, ("card_medium", info)]
            self.files["card/head/%d_h.png" % number] = [88, 88, ("card_head", info)]
        for monster in read_table(content, "xml/monster_dt.xml"):
            info = (monster["name"], int(monster["group"]), int(monster["id"]))
            self.files["monster/%s.png" % monster["id"]] = [130, 180, ("monster", info)]
        for material in read_table(content, "xml/material_dt.xml"):
            self.files["material/%s.png" % material["id"]] = [
                80, 80, ("item", (material["name"], int(material["id"])))]
        for prop in read_table(content, "xml/items_dt.xml"):
            # The battle result names a prop by "prop/item<n>" without an extension.
            self.files["prop/item%d" % (int(prop["kit_id"]) % 100)] = [
                80, 80, ("item", (prop["kit_name"], int(prop["kit_id"])))]
        for line in read_table(content, "xml/duihua.xml"):
            # The speakers of the conversations, beside their box (left or right).
            if line.get("pos") in ("0", "1") and line.get("image", "none") != "none":
                info = ("", 5, seed_of(line["image"]) % 7, seed_of(line["image"]) % 9)
                self.files["role/" + line["image"]] = [300, 420, ("card_small", info)]
        for table in sorted(os.listdir(os.path.join(content, "xml"))):
            if not table.startswith("skill_"):
                continue
            for skill in read_table(content, "xml/" + table):
                if skill.get("skill_img"):
                    self.files["skillhead/" + skill["skill_img"]] = [
                        120, 120, ("skill_head", skill.get("name", ""))]
                if skill.get("skill_name_img"):
                    self.frames[skill["skill_name_img"]] = [240, 60,
                                                            ("skill_name", skill.get("name", ""))]
                    sheets = self.sheet_of.setdefault(skill["skill_name_img"], [])
                    if "skillname/skillname0.plist" not in sheets:
                        sheets.append("skillname/skillname0.plist")


# --- drawing ------------------------------------------------------------------------------------

_fonts = {}


def font(size):
    size = max(8, int(size))
    if size not in _fonts:
        _fonts[size] = ImageFont.truetype(FONT_FILE, size)
    return _fonts[size]


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def seed_of(text):
    """A stable number from a name, for the small differences between pictures."""
    return zlib.crc32(text.encode("utf-8"))


def luminance(colour):
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def text_colour_on(background):
    """White or ink, whichever reads better on `background`."""
    return WHITE if luminance(background) < 0.3 else INK


def centred_text(draw, box, text, colour, size=None, stroke=None):
    if not text:
        return
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    size = size or max(8, min(int(h * 0.6), int(w / max(1, len(text)) * 0.9)))
    f = font(size)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=f)
    x = x0 + (w - (right - left)) / 2 - left
    y = y0 + (h - (bottom - top)) / 2 - top
    if stroke:
        draw.text((x, y), text, font=f, fill=colour, stroke_width=max(1, size // 16),
                  stroke_fill=stroke)
    else:
        draw.text((x, y), text, font=f, fill=colour)


def rounded(draw, box, radius, fill, outline=None, width=1):
    radius = max(0, min(radius, (box[2] - box[0]) // 2, (box[3] - box[1]) // 2))
    draw.rounded_rectangle(box, radius=radius, fill=fill, outline=outline, width=width)


def gradient(w, h, top, bottom):
    image = Image.new("RGBA", (w, h))
    draw = ImageDraw.Draw(image)
    for y in range(h):
        draw.line([(0, y), (w, y)], fill=mix(top, bottom, y / max(1, h - 1)) + (255,))
    return image


def draw_backdrop(w, h, name):
    image = gradient(w, h, INK_LIGHT, INK)
    draw = ImageDraw.Draw(image)
    s = seed_of(name)
    # Far hills and a moon, placed by the name, so each backdrop is its own.
    for layer in range(3):
        colour = mix(INK_LIGHT, INK, 0.3 + 0.25 * layer) + (255,)
        base = int(h * (0.55 + 0.12 * layer))
        points = [(0, h)]
        for i in range(9):
            x = i * w / 8
            y = base - ((s >> (i + layer * 3)) % 7) * h / 60
            points.append((x, y))
        points.append((w, h))
        draw.polygon(points, fill=colour)
    r = max(8, w // 12)
    cx, cy = int(w * (0.2 + (s % 60) / 100)), int(h * 0.18)
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=mix(GOLD, PAPER, 0.6) + (255,))
    return image


def draw_panel(w, h, colour=PAPER, edge=EDGE):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    border = max(2, min(w, h) // 40)
    radius = max(3, min(w, h) // 10)
    rounded(draw, (0, 0, w - 1, h - 1), radius, edge + (255,))
    rounded(draw, (border, border, w - 1 - border, h - 1 - border), radius - border // 2,
            colour + (255,))
    if min(w, h) >= 60:
        inset = border * 3
        rounded(draw, (inset, inset, w - 1 - inset, h - 1 - inset), radius - border,
                None, outline=mix(colour, edge, 0.35) + (255,), width=1)
    return image


def draw_button(w, h, state, base=VERMILION, caption=""):
    colours = {"normal": (base, shade(base, 1.25)), "pressed": (shade(base, 0.7), base),
               "disabled": (GREY_DARK, GREY)}
    low, high = colours[state]
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    radius = max(3, min(w, h) // 4)
    rounded(draw, (0, 0, w - 1, h - 1), radius, shade(low, 0.6) + (255,))
    inner = gradient(w - 4, h - 4, high, low)
    mask = Image.new("L", (w - 4, h - 4), 0)
    rounded(ImageDraw.Draw(mask), (0, 0, w - 5, h - 5), radius - 2, 255)
    image.paste(inner, (2, 2), mask)
    draw.line([(radius, 3), (w - radius, 3)], fill=shade(high, 1.2) + (255,), width=1)
    if caption:
        centred_text(draw, (4, 2, w - 4, h - 2), caption, WHITE)
    return image


def draw_bar(w, h, name):
    fill = {"xuetiao": VERMILION_LIGHT, "hp_bar": VERMILION_LIGHT, "time_bar": GOLD,
            "exp": JADE, "jindutiao": JADE, "sld_jindu": JADE,
            "tt_xingdongli": GOLD}
    for key, colour in fill.items():
        if name.startswith(key):
            image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            rounded(ImageDraw.Draw(image), (0, 0, w - 1, h - 1), h // 2, colour + (255,),
                    outline=shade(colour, 0.6) + (255,))
            return image
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    rounded(ImageDraw.Draw(image), (0, 0, w - 1, h - 1), h // 2, INK + (255,),
            outline=EDGE + (255,), width=max(1, h // 8))
    return image


def draw_emblem(w, h, glyph, colour, ring=GOLD):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    d = min(w, h) - 1
    x0, y0 = (w - 1 - d) // 2, (h - 1 - d) // 2
    draw.ellipse((x0, y0, x0 + d, y0 + d), fill=ring + (255,))
    inset = max(1, d // 12)
    draw.ellipse((x0 + inset, y0 + inset, x0 + d - inset, y0 + d - inset), fill=colour + (255,))
    centred_text(draw, (x0, y0, x0 + d, y0 + d), glyph, text_colour_on(colour),
                 size=int(d * 0.55))
    return image


def draw_diamond(w, h):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    points = [(w * 0.5, h * 0.08), (w * 0.92, h * 0.4), (w * 0.5, h * 0.94), (w * 0.08, h * 0.4)]
    draw.polygon(points, fill=(90, 190, 230, 255), outline=(30, 90, 140, 255))
    draw.polygon([(w * 0.5, h * 0.08), (w * 0.7, h * 0.4), (w * 0.5, h * 0.94), (w * 0.3, h * 0.4)],
                 fill=(150, 225, 250, 255))
    return image


def draw_card_back(w, h, key):
    colour = STAR_FRAMES[key]
    image = draw_panel(w, h, colour=mix(INK, colour, 0.35), edge=colour)
    draw = ImageDraw.Draw(image)
    cx, cy, r = w // 2, h // 2, min(w, h) // 4
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=colour + (255,), width=max(2, r // 8))
    centred_text(draw, (cx - r, cy - r, cx + r, cy + r), "卡", colour, size=int(r * 1.1))
    return image


def draw_glow(w, h, key):
    colour = STAR_FRAMES[key]
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    steps = max(4, min(w, h) // 12)
    for i in range(steps):
        alpha = int(200 * (i + 1) / steps)
        rounded(draw, (i, i, w - 1 - i, h - 1 - i), min(w, h) // 10, None,
                outline=colour + (alpha,), width=1)
    return image


def draw_portrait(w, h, info, style):
    name, star, group, country = info[0], info[1], info[2], info[3]
    robe = SCHOOLS[group % len(SCHOOLS)]
    back = STATES[country % len(STATES)]
    image = gradient(w, h, mix(back, PAPER, 0.55), mix(back, INK, 0.2))
    draw = ImageDraw.Draw(image)
    s = seed_of(name)
    skin = (236, 200, 160)
    hair = (30 + s % 40, 24 + s % 30, 20)
    cx = w // 2
    head = max(6, int(min(w, h) * 0.16))
    hy = int(h * 0.36)
    # Robe, head, hair and a hat or knot by school: a figure in the character's colours.
    draw.polygon([(cx - w * 0.38, h), (cx - w * 0.2, hy + head * 1.2),
                  (cx + w * 0.2, hy + head * 1.2), (cx + w * 0.38, h)], fill=robe + (255,))
    draw.polygon([(cx - w * 0.08, hy + head * 1.2), (cx, hy + head * 2.4),
                  (cx + w * 0.08, hy + head * 1.2)], fill=PAPER + (255,))
    draw.ellipse((cx - head, hy - head, cx + head, hy + head), fill=skin + (255,))
    draw.pieslice((cx - head, hy - head * 1.1, cx + head, hy + head * 0.6), 180, 360,
                  fill=hair + (255,))
    if s % 2:
        draw.rectangle((cx - head * 0.4, hy - head * 1.7, cx + head * 0.4, hy - head * 0.9),
                       fill=hair + (255,))
    eye = max(1, head // 6)
    for side in (-1, 1):
        ex = cx + side * head // 2.5
        draw.ellipse((ex - eye, hy - eye, ex + eye, hy + eye), fill=INK + (255,))
    if style != "card_head" or w >= 60:
        centred_text(draw, (2, int(h * 0.84), w - 2, h - 2), name, WHITE,
                     size=max(8, min(int(h * 0.11), int((w - 4) / max(1, len(name))))),
                     stroke=INK)
    return image


def draw_medium_card(w, h, info):
    name, star, group, country, attack, hp = info
    key = "tong" if star <= 2 else "yin" if star <= 4 else "jin"
    image = draw_panel(w, h, colour=mix(STAR_FRAMES[key], INK, 0.15), edge=shade(STAR_FRAMES[key], 0.6))
    border = max(6, w // 22)
    portrait = draw_portrait(w - 2 * border, int(h * 0.7), info, "card_medium")
    image.paste(portrait, (border, border))
    draw = ImageDraw.Draw(image)
    centred_text(draw, (border, border, border + 40, border + 40), SCHOOL_NAMES[group % 8],
                 WHITE, size=22, stroke=INK)
    stars = "★" * star
    centred_text(draw, (border, int(h * 0.7) + border, w - border, int(h * 0.7) + border + 26),
                 stars, GOLD_DARK if key != "jin" else VERMILION_DARK, size=20)
    bottom = int(h * 0.7) + border + 28
    centred_text(draw, (border, bottom, w // 2, h - border), "攻%d" % attack, INK, size=20)
    centred_text(draw, (w // 2, bottom, w - border, h - border), "血%d" % hp, INK, size=20)
    return image


def draw_card_frame(w, h, key, head):
    colour = STAR_FRAMES[key]
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    width = max(4, w // 14)
    rounded(draw, (0, 0, w - 1, h - 1), w // 10, None, outline=shade(colour, 0.6) + (255,),
            width=width)
    rounded(draw, (1, 1, w - 2, h - 2), w // 10, None, outline=colour + (255,), width=width - 2)
    # The bottom band the level and the stars sit on.
    band = 22 if not head else 18
    draw.rectangle((width, h - width - band, w - 1 - width, h - 1 - width),
                   fill=mix(INK, colour, 0.25) + (235,))
    return image


def draw_stars(w, h, count):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    size = min(h, w // max(1, count))
    for i in range(count):
        cx = w / 2 + (i - (count - 1) / 2) * size
        r = size / 2
        points = []
        for k in range(10):
            import math
            a = math.pi / 2 + k * math.pi / 5
            rr = r if k % 2 == 0 else r * 0.45
            points.append((cx + rr * math.cos(a), h / 2 - rr * math.sin(a)))
        draw.polygon(points, fill=GOLD + (255,), outline=GOLD_DARK + (255,))
    return image


def draw_monster(w, h, info):
    name, group, number = info
    s = seed_of(name)
    body = mix(SCHOOLS[group % len(SCHOOLS)], VERMILION_DARK, 0.4 + (s % 30) / 100)
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((w * 0.1, h * 0.86, w * 0.9, h * 0.99), fill=(0, 0, 0, 90))
    draw.polygon([(w * 0.15, h * 0.92), (w * 0.25, h * 0.35), (w * 0.75, h * 0.35),
                  (w * 0.85, h * 0.92)], fill=body + (255,), outline=shade(body, 0.5) + (255,))
    r = w * 0.2
    draw.ellipse((w / 2 - r, h * 0.1, w / 2 + r, h * 0.1 + 2 * r), fill=shade(body, 1.3) + (255,),
                 outline=shade(body, 0.5) + (255,))
    for side in (-1, 1):
        ex = w / 2 + side * r * 0.45
        draw.ellipse((ex - 5, h * 0.1 + r - 4, ex + 5, h * 0.1 + r + 6), fill=GOLD + (255,))
        draw.polygon([(w / 2 + side * r * 0.6, h * 0.14), (w / 2 + side * r * 1.1, h * 0.02),
                      (w / 2 + side * r * 0.9, h * 0.2)], fill=shade(body, 0.6) + (255,))
    centred_text(draw, (4, int(h * 0.55), w - 4, int(h * 0.75)), name, WHITE,
                 size=min(24, int((w - 8) / max(1, len(name)))), stroke=INK)
    return image


def draw_map(w, h, name):
    image = draw_panel(w, h, colour=(214, 196, 150), edge=EDGE)
    draw = ImageDraw.Draw(image)
    s = seed_of(name)
    for i in range(6):
        x = (s >> (i * 3)) % (w - 80) + 40
        y = (s >> (i * 2 + 1)) % (h - 80) + 40
        r = 20 + (s >> i) % 30
        draw.ellipse((x - r, y - r * 0.6, x + r, y + r * 0.6), fill=(168, 180, 120, 255))
    draw.line([(20, h * 0.7), (w * 0.4, h * 0.5), (w - 20, h * 0.6)], fill=(110, 150, 190, 255),
              width=8)
    return image


def draw_item(w, h, info):
    name, number = info
    colour = [JADE, VERMILION, GOLD_DARK, (90, 70, 150), (60, 110, 160), BRONZE][number % 6]
    image = draw_panel(w, h, colour=mix(colour, PAPER, 0.15), edge=shade(colour, 0.6))
    centred_text(ImageDraw.Draw(image), (4, 4, w - 4, h - 4), name[:1], WHITE,
                 size=int(h * 0.5), stroke=INK)
    return image


def draw_effect(w, h, style, index, count):
    """One frame of an effect armature: a burst that grows and fades over the frames."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    t = (index + 1) / count
    colour = {"putonggongji": (255, 236, 180), "dazhao": GOLD, "dazhaoshouji": VERMILION_LIGHT,
              "shanhong": (120, 190, 255), "miaozhunjing": JADE_LIGHT, "suduxian": WHITE,
              "shuaguang": GOLD}.get(style, GOLD)
    import math
    cx, cy = w / 2, h / 2
    rays = 12
    for k in range(rays):
        a = 2 * math.pi * k / rays + t
        r0, r1 = min(w, h) * 0.1 * t, min(w, h) * 0.48 * t
        draw.line([(cx + r0 * math.cos(a), cy + r0 * math.sin(a)),
                   (cx + r1 * math.cos(a), cy + r1 * math.sin(a))],
                  fill=colour + (int(255 * (1.1 - t) if t > 0.1 else 255),), width=max(2, w // 40))
    r = min(w, h) * 0.3 * t
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=colour + (220,), width=max(2, w // 30))
    return image


def draw_hero(w, h, index):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    bob = [0, 3, 6, 3][index % 4]
    info = ("", 3, 1, 1)
    figure = draw_portrait(w - 40, h - 30, ("少侠", 3, 1, 1), "hero")
    mask = Image.new("L", figure.size, 0)
    ImageDraw.Draw(mask).ellipse((0, 0, figure.size[0] - 1, figure.size[1] - 1), fill=255)
    draw.ellipse((20, h - 24, w - 20, h - 4), fill=(0, 0, 0, 90))
    image.paste(figure, (20, 4 + bob), mask)
    del info
    return image


def draw_title(w, h, index):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    rounded(draw, (0, h // 6, w - 1, h - 1 - h // 6), h // 4, INK + (200,), outline=GOLD + (255,),
            width=3)
    glow = [GOLD, mix(GOLD, WHITE, 0.3), mix(GOLD, WHITE, 0.5), mix(GOLD, WHITE, 0.3)][index % 4]
    centred_text(draw, (10, h // 6, w - 10, h - h // 6), "七国卡牌", glow, size=int(h * 0.42),
                 stroke=VERMILION_DARK)
    return image


def draw_by_style(name, w, h, style):
    """The picture `name` of `w` × `h` in its style."""
    w, h = max(1, int(w)), max(1, int(h))
    base = os.path.basename(name)
    caption = CAPTIONS.get(base, "")
    if isinstance(style, tuple):
        kind, info = style
        if kind in ("card_small", "card_head"):
            return draw_portrait(w, h, info, kind)
        if kind == "card_medium":
            return draw_medium_card(w, h, info)
        if kind == "monster":
            return draw_monster(w, h, info)
        if kind == "item":
            return draw_item(w, h, info)
        if kind == "skill_head":
            return draw_emblem(w, h, info[:1] or "技", VERMILION)
        if kind == "skill_name":
            image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            draw = ImageDraw.Draw(image)
            rounded(draw, (0, 0, w - 1, h - 1), h // 3, INK + (220,), outline=GOLD + (255,),
                    width=2)
            centred_text(draw, (8, 4, w - 8, h - 4), info, GOLD, stroke=INK)
            return image
    if style.startswith("frame_small_"):
        return draw_card_frame(w, h, style[len("frame_small_"):], head=False)
    if style.startswith("frame_head_"):
        return draw_card_frame(w, h, style[len("frame_head_"):], head=True)
    if style.startswith("stars_"):
        return draw_stars(w, h, int(style[len("stars_"):]))
    if style.startswith("school_"):
        group = int(style[len("school_"):])
        return draw_emblem(w, h, SCHOOL_NAMES[group % 8], SCHOOLS[group % len(SCHOOLS)])
    if style.startswith("back_"):
        return draw_card_back(w, h, style[len("back_"):])
    if style.startswith("glow_"):
        return draw_glow(w, h, style[len("glow_"):])
    if style.startswith("battlefield_"):
        return draw_backdrop(w, h, name)
    if style.startswith("digits:"):
        return draw_digits(w, h, style[len("digits:"):])
    if style.startswith("stage_"):
        look = style[len("stage_"):]
        colour = {"current": VERMILION, "pressed": VERMILION_DARK, "cleared": JADE,
                  "locked": GREY}[look]
        return draw_emblem(w, h, "首" if base.startswith("boss") else "关", colour)
    simple = {
        "arrow": lambda: draw_arrow(w, h), "mask": lambda: Image.new("RGBA", (w, h), (0, 0, 0, 170)),
        "ring": lambda: draw_emblem(w, h, "", JADE), "diamond": lambda: draw_diamond(w, h),
        "coin": lambda: draw_emblem(w, h, "金", GOLD_DARK, ring=GOLD),
        "badge": lambda: draw_button(w, h, "normal", VERMILION, caption),
        "row": lambda: draw_panel(w, h, colour=INK_LIGHT, edge=GOLD_DARK),
        "highlight": lambda: draw_panel(w, h, colour=mix(INK_LIGHT, GOLD, 0.3), edge=GOLD),
        "stamp": lambda: draw_emblem(w, h, "签", VERMILION),
        "lit": lambda: draw_panel(w, h, colour=mix(INK_LIGHT, GOLD, 0.3), edge=GOLD),
        "switch_on": lambda: draw_button(w, h, "normal", JADE, "开"),
        "switch_off": lambda: draw_button(w, h, "disabled", GREY, "关"),
        "lamp": lambda: draw_emblem(w, h, "", JADE_LIGHT, ring=JADE),
        "button_jade": lambda: draw_button(w, h, "normal", JADE, caption),
        "tab_button_disabled": lambda: draw_button(w, h, "disabled", GREY, caption),
        "caption": lambda: draw_caption(w, h, caption),
        "stars": lambda: draw_stars(w, h, 5), "lock": lambda: draw_lock(w, h),
        "map": lambda: draw_map(w, h, name), "dot": lambda: draw_emblem(w, h, "", EDGE, ring=INK),
        "road": lambda: draw_road(w, h, False), "road_curve": lambda: draw_road(w, h, True),
        "range": lambda: draw_range(w, h), "pointer": lambda: draw_arrow(w, h),
        "banner": lambda: draw_caption(w, h, caption), "spark": lambda: draw_spark(w, h),
        "blackout": lambda: Image.new("RGBA", (w, h), (0, 0, 0, 200)),
        "flash": lambda: Image.new("RGBA", (w, h), (255, 255, 255, 255)),
        "wheel": lambda: draw_emblem(w, h, "", GOLD_DARK, ring=GOLD),
        "card_slot": lambda: draw_panel(w, h, colour=mix(INK_LIGHT, PAPER, 0.25), edge=EDGE),
        "streak": lambda: draw_spark(w, h),
        "level_plate": lambda: draw_panel(w, h, colour=PAPER, edge=EDGE),
        "bar": lambda: draw_bar(w, h, base),
        "slider_bar": lambda: draw_bar(w, h, base),
        "slider_fill": lambda: draw_bar(w, h, base),
        "slider_ball": lambda: draw_emblem(min(w, h), min(w, h), "", PAPER, ring=EDGE),
        "button": lambda: draw_named_button(w, h, base, "normal", caption),
        "button_pressed": lambda: draw_named_button(w, h, base, "pressed", caption),
        "button_disabled": lambda: draw_named_button(w, h, base, "disabled", caption),
    }
    if style in simple:
        return simple[style]()
    # Layout pictures ("image", "panel"): by what their name and size say they are.
    if caption:
        return draw_caption(w, h, caption)
    if (w >= 600 and h >= 900) or base.endswith((".jpg",)) or "bg" in base.lower():
        return draw_backdrop(w, h, name)
    if base.startswith(("diqu", "map")):
        return draw_map(w, h, name)
    if "tiao" in base and h <= 20:
        return draw_bar(w, h, base)
    if base.startswith(("xuetiao", "exp", "jindu", "time_bar", "hp_bar")):
        return draw_bar(w, h, base)
    if base.startswith(("guang", "yinkafa", "friend_guang", "guanghui")):
        return draw_glow(w, h, "jin")
    if base.startswith(("chilun", "fazhen", "zhongbai", "guangyun", "loading")):
        return draw_emblem(w, h, "", mix(INK_LIGHT, GOLD, 0.3), ring=GOLD)
    if base.startswith("shifu") or base.startswith("juese"):
        return draw_portrait(w, h, ("师父", 5, 2, 8), "card_medium")
    if base.startswith("logo"):
        return draw_title(w, h, 0)
    if base.startswith(("jiantou", "newguide_star", "newguide_yan")):
        return draw_arrow(w, h, left="zuo" in base, dim=base.endswith("_an.png"))
    if base.startswith(("shang.png", "xia.png", "zuotiao", "youtiao")):
        return draw_bar(w, h, base)
    if base.startswith(("bai.png",)):
        return draw_glow(w, h, "yin")
    if min(w, h) <= 48 and w < 80:
        return draw_emblem(w, h, "", JADE_LIGHT, ring=JADE)
    # Panels are ink with a gold edge, for the light texts most labels have; the boxes whose
    # texts are dark are parchment.
    if name in LIGHT_PANELS:
        return draw_panel(w, h)
    return draw_panel(w, h, colour=INK_LIGHT, edge=shade(GOLD, 0.8))


def draw_named_button(w, h, base, state, caption):
    if w >= 600 and h >= 900:
        # A window-sized button is a "tap anywhere" backdrop; pressed, it dims a little.
        image = draw_backdrop(w, h, base)
        if state == "pressed":
            image = Image.blend(image, Image.new("RGBA", (w, h), BLACK + (255,)), 0.25)
        return image
    colour = JADE if base.startswith(("queding", "jinru", "tiaozhan", "anniu3", "anniu4",
                                      "on")) else VERMILION
    if base.startswith(("fenye", "tab_")):
        colour = INK_LIGHT if base not in ("fenye1.png",) else VERMILION
    if base.startswith(("xiaojiedi", "serverbg", "sc_tiao", "haoyoutiao", "xuanxiang")):
        return draw_panel(w, h, colour=INK_LIGHT if state != "pressed" else INK,
                          edge=GOLD_DARK if state != "disabled" else GREY)
    if base.startswith(("jiantou",)):
        return draw_arrow(w, h, left="zuo" in base, dim=state == "disabled" or "_an" in base)
    if base.endswith(("2.png", "4.png")) and state == "normal":
        state = "pressed"
    if base.endswith("3.png") and base.startswith("xiaojiedi"):
        state = "disabled"
    return draw_button(w, h, state, colour, caption)


def draw_caption(w, h, caption):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    rounded(draw, (0, 0, w - 1, h - 1), h // 3, INK + (230,), outline=GOLD + (255,), width=2)
    centred_text(draw, (6, 2, w - 6, h - 2), caption, GOLD)
    return image


def draw_arrow(w, h, left=False, dim=False):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    colour = (GREY if dim else GOLD) + (255,)
    if w >= h:  # pointing sideways
        tip, back = (0, w - 1) if left else (w - 1, 0)
        draw.polygon([(tip, h / 2), (back, 0), (back + (w * 0.3 if left else -w * 0.3), h / 2),
                      (back, h - 1)], fill=colour, outline=shade(colour[:3], 0.5) + (255,))
    elif left or w * 2 < h and "zuo" in str(left):
        draw.polygon([(0, h / 2), (w - 1, 0), (w * 0.6, h / 2), (w - 1, h - 1)], fill=colour)
    else:  # pointing down at its target
        draw.polygon([(w * 0.3, 0), (w * 0.7, 0), (w * 0.7, h * 0.5), (w - 1, h * 0.5),
                      (w / 2, h - 1), (0, h * 0.5), (w * 0.3, h * 0.5)], fill=colour,
                     outline=VERMILION_DARK + (255,))
    return image


def draw_lock(w, h):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.arc((w * 0.2, 0, w * 0.8, h * 0.6), 180, 360, fill=GREY + (255,), width=max(2, w // 8))
    rounded(draw, (0, int(h * 0.4), w - 1, h - 1), w // 6, GOLD_DARK + (255,))
    return image


def draw_road(w, h, curved):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    colour = (150, 108, 62, 255)
    if curved:
        draw.arc((-w, 0, w - 1, 2 * h - 1), 270, 360, fill=colour, width=max(6, w // 8))
    else:
        draw.rectangle((0, 0, w - 1, h - 1), fill=colour)
        for y in range(4, h, 12):
            draw.line([(w / 2, y), (w / 2, y + 5)], fill=PAPER + (255,), width=2)
    return image


def draw_range(w, h):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for y in range(h):
        alpha = int(110 * (1 - y / h))
        draw.line([(0, y), (w - 1, y)], fill=GOLD + (alpha,))
    draw.rectangle((0, 0, w - 1, h - 1), outline=GOLD + (200,), width=2)
    return image


def draw_spark(w, h):
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    r = min(w, h) / 2
    for k in range(int(r), 0, -1):
        alpha = int(255 * (1 - k / r) ** 0.5)
        draw.ellipse((w / 2 - k, h / 2 - k, w / 2 + k, h / 2 + k), fill=(255, 240, 160, alpha))
    return image


def draw_digits(w, h, start):
    chars = "".join(chr(ord(start) + i) for i in range(10))
    cell = w // 10
    image = Image.new("RGBA", (cell * 10, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i, c in enumerate(chars):
        centred_text(draw, (i * cell, 0, (i + 1) * cell, h), c, GOLD, size=int(h * 0.9),
                     stroke=INK)
    return image


# --- writing ------------------------------------------------------------------------------------

def save(image, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if path.endswith(".jpg"):
        image.convert("RGB").save(path, "JPEG", quality=90, optimize=False, progressive=False)
    else:
        # Fixed settings and no text chunks: the same pixels give the same bytes.
        image.save(path, "PNG", optimize=False, compress_level=6)


def pack(frames):
    """Shelf packing in name order: [(name, image)] -> (width, height, {name: (x, y)})."""
    width = 2048
    for _, image in frames:
        width = max(width, image.size[0] + 2)
    x = y = shelf = 0
    places = {}
    for name, image in sorted(frames, key=lambda f: (-f[1].size[1], f[0])):
        w, h = image.size
        if x + w + 2 > width:
            x, y, shelf = 0, y + shelf + 2, 0
        places[name] = (x, y)
        x += w + 2
        shelf = max(shelf, h)
    return width, y + shelf, places


def write_sheet(out, sheet, texture, frames):
    width, height, places = pack(frames)
    atlas = Image.new("RGBA", (max(1, width), max(1, height)), (0, 0, 0, 0))
    entries = {}
    for name, image in frames:
        atlas.paste(image, places[name])
        entries[name] = {"rect": [places[name][0], places[name][1], image.size[0], image.size[1]]}
    if texture.endswith(".pvr.ccz"):
        write_compressed(atlas, os.path.join(out, texture))
    else:
        save(atlas, os.path.join(out, texture))
    document = {"texture": texture, "frames": dict(sorted(entries.items()))}
    path = os.path.join(out, sheet)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


def write_compressed(image, path):
    """The compressed texture container, unsealed: header, then the zlib stream of the pixels
    (rows from the top, R G B A with the alpha premultiplied)."""
    w, h = image.size
    r, g, b, a = image.convert("RGBA").split()
    premultiplied = Image.merge("RGBA", [ImageChops.multiply(c, a) for c in (r, g, b)] + [a])
    payload = zlib.compress(premultiplied.tobytes(), 9)
    flags = 0x02  # premultiplied alpha; the seal bit (0x01) is set by the packer
    header = b"TVTX" + struct.pack("<BBHIII", 1, flags, 0, w, h, len(payload))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + payload)


def write_bitmap_font(out):
    size = 48
    f = font(size)
    cells = []
    for c in BITMAP_FONT_CHARS:
        left, top, right, bottom = f.getbbox(c, stroke_width=2)
        cells.append((c, right - left + 4, left, top))
    line = size + 8
    width = sum(c[1] for c in cells) + 2 * len(cells)
    image = Image.new("RGBA", (width, line), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    x = 0
    lines = []
    page = os.path.basename(BITMAP_FONT)[:-4] + ".png"
    for c, w, left, top in cells:
        draw.text((x + 2 - left, 4), c, font=f, fill=GOLD, stroke_width=2, stroke_fill=VERMILION_DARK)
        lines.append("char id=%d x=%d y=0 width=%d height=%d xoffset=0 yoffset=0 xadvance=%d "
                     "page=0 chnl=15" % (ord(c), x, w, line, w - 2))
        x += w + 2
    save(image, os.path.join(out, os.path.dirname(BITMAP_FONT), page))
    text = ['info face="tova-numbers" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 '
            'smooth=1 aa=1 padding=0,0,0,0 spacing=2,2' % size,
            "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (
                line, size, width, line),
            'page id=0 file="%s"' % page, "chars count=%d" % len(cells)] + lines
    with open(os.path.join(out, BITMAP_FONT), "w", encoding="utf-8") as fnt:
        fnt.write("\n".join(text) + "\n")


def write_armatures(out, content):
    # The effect armatures whose skeletons the content already has get their sheets; the title
    # and the hero get skeletons too.
    for folder, _, names in sorted(os.walk(content)):
        for name in sorted(names):
            if not name.endswith(".csb"):
                continue
            document = read_json(os.path.join(folder, name))
            if "armatures" not in document:
                continue
            rel = os.path.relpath(os.path.join(folder, name), content)[:-4]
            sheet = rel + "0.plist"
            listed = read_json(os.path.join(content, sheet)) if os.path.exists(
                os.path.join(content, sheet)) else {"frames": {}}
            style = os.path.basename(rel)
            frame_names = sorted(listed.get("frames", {})) or ["%s_1.png" % style]
            # Each listed frame becomes a run of four so an animation has steps to show.
            frames = []
            for base_name in frame_names:
                stem = base_name[:-6] if base_name.endswith("_1.png") else base_name[:-4]
                for i in range(4):
                    frame = "%s_%d.png" % (stem, i + 1)
                    frames.append((frame, draw_effect(256, 256, style, i, 4)))
            write_sheet(out, sheet, rel + "0.pvr.ccz", frames)
    for rel, spec in ARMATURES.items():
        for s in range(spec["sheets"]):
            frames = []
            for i in range(spec["frames"]):
                frame = "%s%d_%d.png" % (spec["name"], s, i + 1)
                w, h = spec["size"]
                image = draw_title(w, h, i) if spec["style"] == "title" else draw_hero(w, h, i)
                frames.append((frame, image))
            write_sheet(out, "%s%d.plist" % (rel, s), "%s%d.pvr.ccz" % (rel, s), frames)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make-art.py CONTENT OUT\n")
        return 2
    content, out = argv[1], argv[2]
    inventory = Inventory()
    inventory.scan_sheets(content)
    inventory.scan_layouts(content)
    inventory.add_code()
    inventory.add_tables(content)

    for name, (w, h, style) in sorted(inventory.files.items()):
        save(draw_by_style(name, w, h, style), os.path.join(out, name))

    # Every frame is in the common sheet, which every layout loads, and in the committed sheet
    # that lists it (frame names are global, so either copy serves).
    by_sheet = {}
    for name, (w, h, style) in sorted(inventory.frames.items()):
        sheets = inventory.sheet_of.get(name, [])
        if any(s.startswith(ARMATURE_FOLDERS) for s in sheets):
            continue  # armature frames, below
        image = draw_by_style(name, w, h, style)
        for sheet in [COMMON_SHEET] + sheets:
            by_sheet.setdefault(sheet, []).append((name, image))
    for sheet, frames in sorted(by_sheet.items()):
        texture = inventory.sheets.get(sheet, {}).get("texture", sheet[:-6] + ".png")
        write_sheet(out, sheet, texture, frames)

    write_armatures(out, content)
    write_bitmap_font(out)
    count = sum(len(files) for _, _, files in os.walk(out))
    print("make-art: %d files in %s" % (count, out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
