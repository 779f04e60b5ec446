// Generator of the colour data tables carried by colordata.dll.
//
//   colordata_gen OUTDIR
//
// Writes one binary file per resource into OUTDIR and the resource script
// fragment "tables.rc" that names them. Runs on the build host (not the
// target), once per build tree; both architectures therefore embed the very
// same bytes.
//
// Determinism: every value comes from the parameter tables below through
// integer arithmetic and IEEE double +, -, *, / only. The transcendental
// functions are our own (pow_d below) rather than the C library's, whose
// last-bit rounding differs between libm versions and would make two hosts
// disagree by one count on some table entry. Build with -ffp-contract=off.
//
// colordata/README.md describes the layouts and how each table is derived.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Deterministic arithmetic

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Natural logarithm for x > 0: reduce to [0.5, 1) by exact halvings, then
// ln(m) = 2 atanh((m - 1) / (m + 1)) as a series.
double log_d(double x) {
  if (x <= 0) return -1e300;
  int e = 0;
  while (x >= 1.0) { x *= 0.5; ++e; }
  while (x < 0.5) { x *= 2.0; --e; }
  const double t = (x - 1.0) / (x + 1.0), t2 = t * t;
  double term = t, sum = 0;
  for (int k = 1; k < 80; k += 2) { sum += term / k; term *= t2; }
  return 2.0 * sum + e * 0.69314718055994530942;
}

// e^x: reduce by powers of two of ln 2, Taylor series on the remainder.
double exp_d(double x) {
  const double ln2 = 0.69314718055994530942;
  int n = 0;
  while (x > ln2 * 0.5) { x -= ln2; ++n; }
  while (x < -ln2 * 0.5) { x += ln2; --n; }
  double term = 1, sum = 1;
  for (int k = 1; k < 30; ++k) { term *= x / k; sum += term; }
  while (n > 0) { sum *= 2.0; --n; }
  while (n < 0) { sum *= 0.5; ++n; }
  return sum;
}

double pow_d(double x, double y) {
  if (x <= 0) return 0;
  if (x == 1) return 1;
  return exp_d(y * log_d(x));
}

// Round half up to an integer in [lo, hi].
long quant(double v, long lo, long hi) {
  long r = static_cast<long>(v + 0.5);
  if (v < 0) r = -static_cast<long>(-v + 0.5);
  return std::clamp(r, lo, hi);
}

// ---------------------------------------------------------------------------
// Little-endian byte buffer

struct Buf {
  std::vector<uint8_t> b;
  void u8(long v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(long v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
  void i16(long v) { u16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void u32(unsigned long v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); }
  void i32(long v) { u32(static_cast<uint32_t>(static_cast<int32_t>(v))); }
  void ascii(const char* s) { while (*s) u8(static_cast<unsigned char>(*s++)); }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void append(const Buf& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
  size_t size() const { return b.size(); }
};

// ---------------------------------------------------------------------------
// Parameter data: the printer family's media, quality groups and ink planes.

// Ink planes in the order of the mode table's duty columns.
enum Plane { P_C, P_M, P_Y, P_K, P_MONO, P_LC, P_LM, P_R, P_G, P_B, PLANES };
// Relative optical density of each plane's ink (light inks about a third).
const double kPlaneDensity[PLANES] = {1.00, 1.00, 0.95, 1.00, 1.00, 0.35, 0.35, 0.90, 0.90, 0.90};

struct Media {
  const char* name;
  int total_duty;     // total ink limit, percent
  int dot_gain;       // mid-tone dot gain, percent
  double gamma;       // tone reproduction gamma
  bool borderless;    // offered without margins
  int margin;         // top/bottom/left/right margin, 1/10 mm
  int feed_adjust;    // paper feed correction, 1/1000 percent
  int thickness;      // paper thickness, micrometres
};
const Media kMedia[] = {
    {"PLAIN", 180, 22, 1.8, false, 30, 0, 100},     {"INKJET", 200, 18, 1.8, false, 30, -40, 110},
    {"MATTE", 240, 14, 2.2, true, 30, -80, 230},    {"GLOSSY", 280, 10, 2.2, true, 30, -120, 260},
    {"SEMIGLOSS", 270, 11, 2.2, true, 30, -110, 250}, {"LUSTER", 260, 12, 2.2, true, 30, -100, 250},
    {"POSTCARD", 200, 16, 1.8, true, 50, -60, 300}, {"ENVELOPE", 160, 24, 1.8, false, 100, 60, 200},
};
constexpr int kMediaCount = 8;

struct Group {
  int mode_base;       // mode keys mode_base .. mode_base+7 (one per medium)
  int container_base;  // colour-table containers container_base .. +7
  int hres, vres;
  int planes;          // number of ink planes driven (6, 8 or 10)
  int halftone;        // 1 ordered dither, 2 error diffusion
  int ht_id;           // threshold matrix resource
  int ecnv_id, csmat_id, csmb_id;
  int micro, mw_type, mw_passes;
  int doc_type, make_type;
  double tone;         // extra tone exponent of the quality group
};
const Group kGroups[] = {
    {10, 110, 360, 360, 6, 1, 350, 300, 305, 310, 0, 0, 1, 0, 0, 0.97},
    {110, 210, 720, 720, 8, 1, 351, 301, 305, 314, 1, 1, 4, 0, 0, 1.00},
    {510, 610, 1440, 1440, 10, 2, 352, 302, 306, 315, 1, 2, 8, 1, 1, 1.03},
};
constexpr int kGroupCount = 3;

// Planes driven by a group, in inkd order.
std::vector<int> group_planes(int g) {
  switch (kGroups[g].planes) {
    case 6: return {P_C, P_M, P_Y, P_K, P_LC, P_LM};
    case 8: return {P_C, P_M, P_Y, P_K, P_LC, P_LM, P_R, P_B};
    default: return {P_C, P_M, P_Y, P_K, P_MONO, P_LC, P_LM, P_R, P_G, P_B};
  }
}

// Photo quality is not offered on plain paper and envelopes.
bool mode_offered(int g, int m) { return !(g == 2 && (m == 0 || m == 7)); }

// Cartridge identifiers of the eight inks, and the plane each ink feeds.
const int kInkIds[8] = {7101, 7102, 7103, 7104, 7105, 7106, 7107, 7108};
const char* const kInkNames[8] = {"C", "M", "Y", "K", "Lc", "Lm", "R", "B"};
const int kInkPlane[8] = {P_C, P_M, P_Y, P_K, P_LC, P_LM, P_R, P_B};

const char* const kTableSet = "355000";
const char* const kTableDate = "2024/03/18";
constexpr int kGrid = 17;

// ---------------------------------------------------------------------------
// Colour model

struct Cmyk { double c, m, y, k; };

// RGB in [0,1] to CMYK ink amounts for a medium: grey component replacement
// with a smooth quadratic black start, 80 % under-colour removal, the
// medium's total ink limit (black kept, CMY scaled) and dot-gain
// compensation. Continuous in RGB, so the look-up table is smooth.
Cmyk separate(double r, double g, double b, const Media& md, const Group& gr) {
  const double c0 = 1 - r, m0 = 1 - g, y0 = 1 - b;
  const double grey = std::min(c0, std::min(m0, y0));
  const double k = grey * grey;
  Cmyk o{c0 - 0.8 * k, m0 - 0.8 * k, y0 - 0.8 * k, k};
  const double limit = md.total_duty / 100.0;
  const double cmy = o.c + o.m + o.y;
  if (cmy + o.k > limit && cmy > 0) {
    const double s = std::max(0.0, limit - o.k) / cmy;
    o.c *= s; o.m *= s; o.y *= s;
  }
  // Dot gain darkens mid-tones; lift the exponent to compensate.
  const double e = (1.0 + md.dot_gain / 100.0) * gr.tone;
  o.c = pow_d(clamp01(o.c), e); o.m = pow_d(clamp01(o.m), e);
  o.y = pow_d(clamp01(o.y), e); o.k = pow_d(clamp01(o.k), e);
  return o;
}

int grid_node(int i) { return i == kGrid - 1 ? 255 : i * 16; }

// Share of small, medium and large dots at a coverage level in [0,1]:
// overlapping ramps so each size takes over smoothly from the previous one.
// `shift` moves the cross-overs (finer resolutions use small dots longer).
void dot_split(double x, double shift, double out[3]) {
  const double a = 0.35 + shift, b = 0.65 + shift;
  out[0] = x < a ? x / a : clamp01(1 - (x - a) / (1 - a));
  out[1] = x < a * 0.5 ? 0 : (x < b ? (x - a * 0.5) / (b - a * 0.5) : clamp01(1 - (x - b) / (1 - b) * 0.6));
  out[2] = x < b * 0.75 ? 0 : (x - b * 0.75) / (1 - b * 0.75);
}

// ---------------------------------------------------------------------------
// Tables with a row-count header: u16 rows, then the rows.

struct Rows {
  Buf body;
  int rows = 0;
  Buf finish() const { Buf o; o.u16(rows); o.append(body); return o; }
};

// ---------------------------------------------------------------------------
// Type 1001: binary parameter tables

Buf t1001_slots() {
  Buf o;  // records of nine 16-bit fields: group base key, then one mode key per medium or -1
  for (int g = 0; g < kGroupCount; ++g) {
    o.i16(kGroups[g].mode_base);
    for (int m = 0; m < kMediaCount; ++m) o.i16(mode_offered(g, m) ? kGroups[g].mode_base + m : -1);
  }
  return o;
}

Buf t1001_dot_separation() {  // 101: group x plane rows of 256 levels x (S, M, L)
  Rows t;
  for (int g = 0; g < kGroupCount; ++g)
    for (int p = 0; p < PLANES; ++p) {
      for (int i = 0; i < 256; ++i) {
        double s[3];
        dot_split(i / 255.0, -0.05 * g + (kPlaneDensity[p] < 0.5 ? 0.1 : 0), s);
        for (double v : s) t.body.u16(quant(v * 65535, 0, 65535));
      }
      ++t.rows;
    }
  return t.finish();
}

Buf t1001_linearisation() {  // 102: per plane 256 output levels
  Rows t;
  for (int p = 0; p < PLANES; ++p, ++t.rows)
    for (int i = 0; i < 256; ++i) t.body.u16(quant(pow_d(i / 255.0, 1.0 / (0.6 + 0.4 * kPlaneDensity[p])) * 65535, 0, 65535));
  return t.finish();
}

int plane_duty(const Media& md, int p) {
  switch (p) {
    case P_LC: case P_LM: return std::min(100, md.total_duty);
    case P_R: case P_G: case P_B: return std::min(80, md.total_duty);
    default: return std::min(100, md.total_duty);
  }
}
int light_duty(const Media& md) { return std::min(150, md.total_duty); }

Buf t1001_media_duty() {  // 103: per medium the 10 plane limits, light pair, total
  Rows t;
  for (const Media& md : kMedia) {
    for (int p = 0; p < PLANES; ++p) t.body.u16(plane_duty(md, p));
    t.body.u16(light_duty(md));
    t.body.u16(md.total_duty);
    ++t.rows;
  }
  return t.finish();
}

const int kDropPl10[3] = {15, 40, 80};  // drop volumes S, M, L in 1/10 picolitre

Buf t1001_drop_weights() {  // 104: per plane, S/M/L drop weight in 1/10 ng
  Rows t;
  for (int p = 0; p < PLANES; ++p, ++t.rows)
    for (int s = 0; s < 3; ++s) t.body.u16(quant(kDropPl10[s] * (0.95 + 0.05 * kPlaneDensity[p]), 0, 65535));
  return t.finish();
}

Buf t1001_grey_balance() {  // 105: per grey level, C/M/Y amounts of a neutral grey
  Rows t;
  for (int i = 0; i < 256; ++i, ++t.rows) {
    const double v = i / 255.0;
    t.body.u8(quant(v * 255, 0, 255));
    t.body.u8(quant(v * 0.86 * 255, 0, 255));
    t.body.u8(quant(v * 0.84 * 255, 0, 255));
  }
  return t.finish();
}

Buf t1001_curve(double start, double exponent, double scale) {  // 106, 107
  Rows t;
  t.rows = 1;
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const double v = x <= start ? 0 : pow_d((x - start) / (1 - start), exponent) * scale;
    t.body.u16(quant(v * 65535, 0, 65535));
  }
  return t.finish();
}

Buf t1001_weave_passes() {  // 108: per group 16 pass offsets (-1 unused)
  Rows t;
  for (int g = 0; g < kGroupCount; ++g, ++t.rows)
    for (int p = 0; p < 16; ++p) t.body.i16(p < kGroups[g].mw_passes ? p * (180 / kGroups[g].mw_passes) : -1);
  return t.finish();
}

Buf t1001_media_mechanics() {  // 109: per medium thickness, platen gap, feed adjust, margin
  Rows t;
  for (const Media& md : kMedia) {
    t.body.u16(md.thickness);
    t.body.u16(md.thickness > 250 ? 2 : 1);
    t.body.i16(md.feed_adjust);
    t.body.u16(md.margin);
    ++t.rows;
  }
  return t.finish();
}

// ---------------------------------------------------------------------------
// Type 2000: mode table

std::string mode_table() {
  static const char* const kColumns[39] = {
      "CMM-ID", "cLUT-ID", "eCnv-ID", "csMat-ID", "INK-ID", "cSMB-ID", "mSMB-ID", "HT-ID", "Halftone",
      "media", "H-RES", "V-RES", "DocType", "subType", "OUT_BIT", "cDbG0", "cDbG255", "mDbg0", "mDbg255",
      "GRID", "Micro", "mw_type", "MW_Mode", "Gamma", "cSMB_Ex", "mSMB_Ex", "C_Duty", "M_Duty",
      "Y_Duty", "K_Duty", "Mono_Duty", "Lc_Duty", "Lm_Duty", "R_Duty", "G_Duty", "B_Duty",
      "LC+Lm_Duty", "Total_Duty", "Make_Type"};
  // Who reads a column: P the rendering pipeline, J the job set-up, PJ both.
  static const char* const kClasses[39] = {
      "P", "P", "P", "P", "P", "P", "P", "P", "P", "J", "J", "J", "J", "J", "P", "P", "P", "P", "P",
      "P", "PJ", "P", "PJ", "PJ", "P", "P", "P", "P", "P", "P", "P", "P", "P", "P", "P", "P",
      "P", "PJ", "PJ"};
  auto join = [](const std::vector<std::string>& f) {
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) s += (i ? "\t" : "") + f[i];
    return s + "\r\n";
  };
  std::string out = std::string("Ver100\tUpdate\t") + kTableDate + "\r\n";
  out += "\r\n";
  out += "//511\tCOLOR MODE TABLE\r\n";
  out += join(std::vector<std::string>(kClasses, kClasses + 39));
  out += join(std::vector<std::string>(kColumns, kColumns + 39));
  for (int g = 0; g < kGroupCount; ++g) {
    const Group& gr = kGroups[g];
    std::vector<int> planes = group_planes(g);
    auto uses = [&](int p) { return std::find(planes.begin(), planes.end(), p) != planes.end(); };
    for (int m = 0; m < kMediaCount; ++m) {
      const Media& md = kMedia[m];
      std::vector<std::string> f;
      auto n = [&](long v) { f.push_back(std::to_string(v)); };
      // The first column, CMM-ID, is the mode key itself.
      n(gr.mode_base + m); n(gr.container_base + m); n(gr.ecnv_id); n(gr.csmat_id); n(1090); n(gr.csmb_id); n(317);
      n(gr.ht_id); n(gr.halftone); f.push_back(md.name); n(gr.hres); n(gr.vres); n(gr.doc_type); n(0);
      n(2); n(0); n(md.dot_gain); n(0); n(md.dot_gain + 4); n(kGrid); n(gr.micro); n(gr.mw_type);
      n(gr.mw_passes); n(quant(md.gamma * 100, 0, 1000)); n(-1); n(-1);
      for (int p = 0; p < PLANES; ++p) n(uses(p) ? plane_duty(md, p) : -1);
      n(light_duty(md)); n(md.total_duty); n(gr.make_type);
      out += join(f);
    }
  }
  // Printable area per medium, margins in 1/10 mm; -1 where not borderless.
  out += "\r\n//AREA\tprintable area\r\n";
  out += join({"AREA-ID", "media", "Top", "Bottom", "Left", "Right", "Top_BL", "Bottom_BL", "Left_BL",
               "Right_BL", "Expand"});
  for (int m = 0; m < kMediaCount; ++m) {
    const Media& md = kMedia[m];
    const int bl = md.borderless ? -30 : -1, ex = md.borderless ? 25 : -1;
    out += join({std::to_string(m + 1), md.name, std::to_string(md.margin), std::to_string(md.margin + 20),
                 std::to_string(md.margin), std::to_string(md.margin), std::to_string(bl), std::to_string(bl),
                 std::to_string(bl), std::to_string(bl), std::to_string(ex)});
  }
  // Grid points of the ICC profile tables per rendering intent.
  out += "\r\n//ICC\tgrid count\r\n";
  out += join({"Percept", "Colori", "Saturat", "Gamut", "A2B0"});
  out += join({"17", "17", "17", "9", "7"});
  return out;
}

// ---------------------------------------------------------------------------
// Type 2000: tagged colour-table containers

struct Chunk { const char* tag; Buf data; };

Buf container(const std::vector<Chunk>& chunks) {
  Buf o;
  o.ascii("VE");
  o.zeros(12);
  o.ascii(kTableSet);
  o.u32(chunks.size());
  size_t off = 24 + 8 * chunks.size();
  for (const Chunk& c : chunks) {
    o.ascii(c.tag);
    o.u32(off);
    off += c.data.size();
  }
  for (const Chunk& c : chunks) o.append(c.data);
  return o;
}

Buf chunk_clut(const Media& md, const Group& gr) {
  Buf o;
  for (int i = 0; i < kGrid; ++i) { o.u8(grid_node(i)); o.u8(grid_node(i)); o.u8(grid_node(i)); o.u8(0); }
  for (int r = 0; r < kGrid; ++r)
    for (int g = 0; g < kGrid; ++g)
      for (int b = 0; b < kGrid; ++b) {
        Cmyk v = separate(grid_node(r) / 255.0, grid_node(g) / 255.0, grid_node(b) / 255.0, md, gr);
        o.u8(quant(v.c * 255, 0, 255)); o.u8(quant(v.m * 255, 0, 255));
        o.u8(quant(v.y * 255, 0, 255)); o.u8(quant(v.k * 255, 0, 255));
      }
  return o;
}

std::vector<Chunk> container_chunks(int g, int m) {
  const Group& gr = kGroups[g];
  const Media& md = kMedia[m];
  std::vector<Chunk> ch;
  Buf b;
  b = {}; b.u16(gr.hres); b.u16(gr.vres); b.u8(2); b.u8(kGrid); b.u16(m);
  ch.push_back({"rstp", b});
  b = {}; b.u32(gr.planes);
  for (int p : group_planes(g)) { b.u8(p + 1); b.u8(3); b.u16(quant(kPlaneDensity[p] * 1000, 0, 65535)); }
  ch.push_back({"inkd", b});
  b = {}; b.i16(0); b.i16(md.dot_gain); b.i16(md.dot_gain / 2); b.i16(0);
  ch.push_back({"cdbg", b});
  b = {}; b.i16(0); b.i16(md.dot_gain + 4); b.i16((md.dot_gain + 4) / 2); b.i16(0);
  ch.push_back({"mdbg", b});
  b = {};
  for (int i = 0; i < 4; ++i) b.u16(quant(md.gamma * 100, 0, 1000));
  ch.push_back({"gama", b});
  b = {}; b.ascii("RGB "); b.ascii("CMYK"); b.u16(8); b.u16(8);
  ch.push_back({"encd", b});
  ch.push_back({"clut", chunk_clut(md, gr)});

  // Monochrome path: luminance to black amount, 256 x u16.
  Buf mlut;
  for (int i = 0; i < 256; ++i) mlut.u16(quant(pow_d(1 - i / 255.0, md.gamma / 2.2 * (1 + md.dot_gain / 100.0)) * 65535, 0, 65535));
  // Composite grey: the separation of the neutral axis, 256 x CMYK.
  Buf cgry;
  for (int i = 0; i < 256; ++i) {
    Cmyk v = separate(i / 255.0, i / 255.0, i / 255.0, md, gr);
    cgry.u8(quant(v.c * 255, 0, 255)); cgry.u8(quant(v.m * 255, 0, 255));
    cgry.u8(quant(v.y * 255, 0, 255)); cgry.u8(quant(v.k * 255, 0, 255));
  }
  // Gamut compression: knee, strength, lightness weight ... in 1/1000.
  Buf gmcn;
  const long gm[8] = {800, 600 + md.total_duty, 500, 1000, 250, 750, 1000, 0};
  for (long v : gm) gmcn.u32(v);
  // Hue and chroma control for R, Y, G, C, B, M: hue shift (1/10 degree), gains (1/1000).
  Buf hucn, chcn;
  static const int kHueShift[6] = {-15, 10, 5, -5, 20, -10};
  for (int h = 0; h < 6; ++h) {
    hucn.i16(kHueShift[h]);
    hucn.i16(1000 + 10 * (h % 3));
    chcn.u16(1000 + md.total_duty / 10 - 18);
    chcn.u16(900 + 10 * m);
  }
  // Density targets of the first eight planes (1/1000 OD).
  Buf dncn;
  for (int p = 0; p < 8; ++p) dncn.u16(quant(kPlaneDensity[p] * (1200 + md.total_duty * 3), 0, 65535));

  if (g == 0) {
    const bool mlut_early = (m == 0 || m == 7);
    if (mlut_early) ch.push_back({"mlut", mlut});
    ch.push_back({"cgry", cgry});
    ch.push_back({"gmcn", gmcn});
    ch.push_back({"hucn", hucn});
    ch.push_back({"chcn", chcn});
    ch.push_back({"dncn", dncn});
    if (!mlut_early) ch.push_back({"mlut", mlut});
  }
  if (m == 0 || m == 7) {
    // Enhanced grey for text-heavy media: black-only ramp, 256 x u16.
    Buf egry;
    for (int i = 0; i < 256; ++i) egry.u16(quant(pow_d(i / 255.0, 1.0 + md.dot_gain / 100.0) * 65535, 0, 65535));
    ch.push_back({"egry", egry});
  }
  return ch;
}

// ---------------------------------------------------------------------------
// Type 2000: binary tables (u16 row count, then rows)

Buf t2000_tone(int g) {  // 300-302: C, M, Y, K tone curves of a quality group
  Rows t;
  for (int p = 0; p < 4; ++p, ++t.rows)
    for (int i = 0; i < 256; ++i) t.body.u8(quant(pow_d(i / 255.0, kGroups[g].tone + 0.02 * p) * 255, 0, 255));
  return t.finish();
}

Buf t2000_matrix(const double mtx[9]) {  // 305, 306: 3x3 matrix and offsets, 16.16 fixed point
  Rows t;
  t.rows = 1;
  for (int i = 0; i < 9; ++i) t.body.i32(quant(mtx[i] * 65536, -0x7FFFFFFF, 0x7FFFFFFF));
  for (int i = 0; i < 3; ++i) t.body.i32(0);
  return t.finish();
}

Buf t2000_dot_sizes(double shift) {  // 310-317: S, M, L dot share per level
  Rows t;
  double rows[3][256];
  for (int i = 0; i < 256; ++i) {
    double s[3];
    dot_split(i / 255.0, shift, s);
    for (int k = 0; k < 3; ++k) rows[k][i] = s[k];
  }
  for (int k = 0; k < 3; ++k, ++t.rows)
    for (int i = 0; i < 256; ++i) t.body.u8(quant(rows[k][i] * 255, 0, 255));
  return t.finish();
}

// Ordered-dither (Bayer) index of cell (x, y) in an n x n matrix, n a power
// of two: M(2k) = 4 M(k) + M(2) tiled, so the finest bit pair weighs most.
int bayer(int x, int y, int n) {
  int v = 0;
  for (int bit = 1; bit < n; bit <<= 1) {
    const int hx = (x & bit) != 0, hy = (y & bit) != 0;
    v = v * 4 + (((hx ^ hy) << 1) | hy);
  }
  return v;
}

Buf t2000_threshold(int n) {  // 350-352: n x n thresholds scaled to 0..255
  Rows t;
  for (int y = 0; y < n; ++y, ++t.rows)
    for (int x = 0; x < n; ++x) t.body.u8(bayer(x, y, n) * 256 / (n * n));
  return t.finish();
}

Buf t2000_cmm() {  // 1010: colour management parameters
  Rows t;
  t.rows = 1;
  const long v[16] = {1, kGrid, 8, 8, 4, 17, 17, 17, 9, 7, 9642, 10000, 8249, 0, 0, 0};
  for (long x : v) t.body.u16(x);
  return t.finish();
}

Buf t2000_weave() {  // 1050: per group pass count, feed, then 30 nozzle offsets (0xFF unused)
  Rows t;
  for (int g = 0; g < kGroupCount; ++g, ++t.rows) {
    const int passes = kGroups[g].mw_passes, feed = 180 / passes;
    t.body.u8(passes);
    t.body.u8(feed);
    for (int p = 0; p < 30; ++p) t.body.u8(p < passes ? (p * 7 % passes) * feed / passes : 0xFF);
  }
  return t.finish();
}

Buf t2000_gamma() {  // 1080: output curves for gamma 1.0, 1.5, 1.8, 2.2
  Rows t;
  const double gammas[4] = {1.0, 1.5, 1.8, 2.2};
  for (double gm : gammas) {
    for (int i = 0; i < 256; ++i) t.body.u16(quant(pow_d(i / 255.0, 1.0 / gm) * 65535, 0, 65535));
    ++t.rows;
  }
  return t.finish();
}

Buf ink_identification() {  // 1090
  std::string s = "zzzz\r\n<INKINFO>\r\n<VERSION>10_01</VERSION>\r\n<INKNUM>8</INKNUM>\r\n<IDROW>";
  for (int i = 0; i < 8; ++i) s += (i ? "-" : "") + std::to_string(kInkIds[i]);
  s += "</IDROW>\r\n<CNVMAP>";
  for (int i = 0; i < 8; ++i) s += std::string(i ? "," : "") + kInkNames[i] + ":" + std::to_string(kInkPlane[i] + 1);
  s += "</CNVMAP>\r\n<DEFSTEP>1</DEFSTEP>\r\n<DEFLOW>25</DEFLOW>\r\n"
       "<DEFRANK>\r\n<MIN>0</MIN>\r\n<MAX>50</MAX>\r\n</DEFRANK>\r\n<DEFRANGE>0</DEFRANGE>\r\n<MODETABLE>\r\n";
  for (int g = 0; g < kGroupCount; ++g)
    s += "<MODE RES=\"" + std::to_string(kGroups[g].hres) + "\" MODE=\"" + std::to_string(kGroups[g].mode_base) +
         "\" FLAGS=\"" + std::to_string(kGroups[g].micro | (kGroups[g].halftone == 2 ? 2 : 0)) + "\"/>\r\n";
  s += "</MODETABLE>\r\n</INKINFO>\r\n";
  Buf o;
  o.ascii(s.c_str());
  return o;
}

// ---------------------------------------------------------------------------
// Type 3000: small records. Pairs: ID ending in 0 = 6-byte header
// (u16 kind, u16 element count, u16 element size), ID ending in 1 = body.

struct Record { int id; Buf data; };

void add_pair(std::vector<Record>& out, int id, int kind, int count, const Buf& body) {
  const int size = count ? static_cast<int>(body.size()) / count : 0;
  Buf h;
  h.u16(kind); h.u16(count); h.u16(size);
  out.push_back({id, h});
  out.push_back({id + 1, body});
}

std::vector<Record> small_records() {
  std::vector<Record> r;
  Buf b;
  // 1001: print head geometry: nozzles per row, rows, nozzle pitch (dpi), head width (1/10 mm).
  b = {}; b.u16(180); b.u16(8); b.u16(180); b.u16(254); b.u16(0); b.u16(0);
  r.push_back({1001, b});
  // 1014: ink set: count and cartridge identifiers.
  b = {}; b.u16(8);
  for (int id : kInkIds) b.u16(id);
  r.push_back({1014, b});
  // 1101: paper feed correction per medium.
  b = {};
  for (const Media& md : kMedia) b.i16(md.feed_adjust);
  r.push_back({1101, b});
  // 1102: margins per medium (top, bottom, left, right, 1/10 mm).
  b = {};
  for (const Media& md : kMedia) { b.u16(md.margin); b.u16(md.margin + 20); b.u16(md.margin); b.u16(md.margin); }
  r.push_back({1102, b});

  std::vector<Record> pairs;
  for (int g = 0; g < kGroupCount; ++g) {
    const Group& gr = kGroups[g];
    const int base = 20000 + 10 * g;
    // Kind 0: dot weights per plane (S, M, L in 1/10 ng).
    b = {};
    for (int p = 0; p < PLANES; ++p)
      for (int s = 0; s < 3; ++s) b.u16(quant(kDropPl10[s] * (1.0 - 0.1 * g) * (0.95 + 0.05 * kPlaneDensity[p]), 0, 65535));
    add_pair(pairs, base, 0, PLANES, b);
    // Kind 1: drying wait per medium (ms per pass).
    b = {};
    for (const Media& md : kMedia) b.u16(md.total_duty * (g + 1) / 2);
    add_pair(pairs, base + 1000, 1, kMediaCount, b);
    // Kind 2: bidirectional alignment per carriage speed (1/1440 inch).
    b = {};
    for (int s = 0; s < 4; ++s) b.i16((s - 1) * (g + 1));
    add_pair(pairs, base + 2000, 2, 4, b);
    // Kind 3: head temperature compensation: temperature (C) and drive gain (1/1000).
    b = {};
    for (int t = 0; t < 5; ++t) { b.u16(15 + 5 * t); b.u16(1040 - 20 * t - 5 * g); }
    add_pair(pairs, base + 3000, 3, 5, b);
    // Kind 4: feed per pass (nozzles).
    b = {};
    for (int p = 0; p < gr.mw_passes; ++p) b.u16(180 / gr.mw_passes);
    add_pair(pairs, base + 4000, 4, gr.mw_passes, b);
    // Kind 5: lowest printable level per plane.
    b = {};
    for (int p = 0; p < PLANES; ++p) b.u8(kPlaneDensity[p] < 0.5 ? 2 + g : 4 + g);
    add_pair(pairs, base + 5000, 5, PLANES, b);
  }
  // Kind 6: borderless expansion (top, bottom, left, right, 1/10 mm) for the
  // media whose page sizes are printed edge to edge.
  for (int m : {3, 6}) {
    b = {};
    for (int s = 0; s < 4; ++s) b.i16(25 + (s < 2 ? 5 : 0));
    add_pair(pairs, 26000 + 10 * m, 6, 4, b);
  }
  // 20002: index of the pairs (count, then header identifiers).
  b = {};
  b.u16(pairs.size() / 2);
  for (size_t i = 0; i < pairs.size(); i += 2) b.u16(pairs[i].id);
  r.push_back({20002, b});
  r.insert(r.end(), pairs.begin(), pairs.end());
  return r;
}

// ---------------------------------------------------------------------------
// Output

struct Resource { int type, id; Buf data; };

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: colordata_gen OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<Resource> res;

  res.push_back({1001, 1, t1001_slots()});
  res.push_back({1001, 101, t1001_dot_separation()});
  res.push_back({1001, 102, t1001_linearisation()});
  res.push_back({1001, 103, t1001_media_duty()});
  res.push_back({1001, 104, t1001_drop_weights()});
  res.push_back({1001, 105, t1001_grey_balance()});
  res.push_back({1001, 106, t1001_curve(0.25, 2.0, 1.0)});   // black generation
  res.push_back({1001, 107, t1001_curve(0.40, 1.5, 0.8)});   // under-colour removal
  res.push_back({1001, 108, t1001_weave_passes()});
  res.push_back({1001, 109, t1001_media_mechanics()});

  const std::string mt = mode_table();
  Buf modes;
  modes.ascii(mt.c_str());
  res.push_back({2000, 100, modes});
  for (int g = 0; g < kGroupCount; ++g)
    for (int m = 0; m < kMediaCount; ++m)
      res.push_back({2000, kGroups[g].container_base + m, container(container_chunks(g, m))});
  for (int g = 0; g < kGroupCount; ++g) res.push_back({2000, 300 + g, t2000_tone(g)});
  const double srgb[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Wide-gamut RGB primaries (D65, linear) into the working RGB space.
  const double wide[9] = {1.3983, -0.3983, 0, 0, 1, 0, 0, -0.0429, 1.0429};
  res.push_back({2000, 305, t2000_matrix(srgb)});
  res.push_back({2000, 306, t2000_matrix(wide)});
  res.push_back({2000, 310, t2000_dot_sizes(0.05)});
  res.push_back({2000, 314, t2000_dot_sizes(0.0)});
  res.push_back({2000, 315, t2000_dot_sizes(-0.05)});
  res.push_back({2000, 317, t2000_dot_sizes(0.10)});
  res.push_back({2000, 350, t2000_threshold(16)});
  res.push_back({2000, 351, t2000_threshold(32)});
  res.push_back({2000, 352, t2000_threshold(64)});
  res.push_back({2000, 1010, t2000_cmm()});
  res.push_back({2000, 1050, t2000_weave()});
  res.push_back({2000, 1080, t2000_gamma()});
  res.push_back({2000, 1090, ink_identification()});

  for (Record& r : small_records()) res.push_back({3000, r.id, r.data});

  std::string rc = "// Generated by colordata_gen: the colour data resources.\n";
  for (const Resource& r : res) {
    const std::string name = "t" + std::to_string(r.type) + "_" + std::to_string(r.id) + ".bin";
    if (!write_file(dir + "/" + name, r.data.b)) {
      std::fprintf(stderr, "colordata_gen: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
    rc += std::to_string(r.id) + " " + std::to_string(r.type) + " \"" + name + "\"\n";
  }
  if (!write_file(dir + "/tables.rc", std::vector<uint8_t>(rc.begin(), rc.end()))) {
    std::fprintf(stderr, "colordata_gen: cannot write %s/tables.rc\n", dir.c_str());
    return 1;
  }
  return 0;
}
