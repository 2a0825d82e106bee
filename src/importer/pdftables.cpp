// PDF import: the tables: glyph names, the symbol font's encoding, the widths of the standard
// Latin fonts, and the characters of the symbol font and of Wingdings.
#include "importer.h"
#include "importer_p.h"
#include "pdf_p.h"

#include <array>

namespace importer::pdf {

// Glyph names of the standard Latin encodings and a few more, each with the hexadecimal code of
// its character. The letters a-z and A-Z are their own names and are not listed.
const char GlyphNames[] =
    "space 20 exclam 21 quotedbl 22 numbersign 23 dollar 24 percent 25 ampersand 26 "
    "quotesingle 27 parenleft 28 parenright 29 asterisk 2A plus 2B comma 2C hyphen 2D "
    "minus 2D sfthyphen 2D period 2E slash 2F zero 30 one 31 two 32 three 33 four 34 five 35 "
    "six 36 seven 37 eight 38 nine 39 colon 3A semicolon 3B less 3C equal 3D greater 3E "
    "question 3F at 40 bracketleft 5B backslash 5C bracketright 5D asciicircum 5E "
    "underscore 5F grave 60 braceleft 7B bar 7C braceright 7D asciitilde 7E nbspace A0 "
    "nonbreakingspace A0 exclamdown A1 cent A2 sterling A3 currency A4 yen A5 brokenbar A6 "
    "section A7 dieresis A8 copyright A9 ordfeminine AA guillemotleft AB logicalnot AC "
    "registered AE macron AF degree B0 plusminus B1 twosuperior B2 threesuperior B3 acute B4 "
    "mu B5 paragraph B6 periodcentered B7 cedilla B8 onesuperior B9 ordmasculine BA "
    "guillemotright BB onequarter BC onehalf BD threequarters BE questiondown BF Agrave C0 "
    "Aacute C1 Acircumflex C2 Atilde C3 Adieresis C4 Aring C5 AE C6 Ccedilla C7 Egrave C8 "
    "Eacute C9 Ecircumflex CA Edieresis CB Igrave CC Iacute CD Icircumflex CE Idieresis CF "
    "Eth D0 Ntilde D1 Ograve D2 Oacute D3 Ocircumflex D4 Otilde D5 Odieresis D6 multiply D7 "
    "Oslash D8 Ugrave D9 Uacute DA Ucircumflex DB Udieresis DC Yacute DD Thorn DE "
    "germandbls DF agrave E0 aacute E1 acircumflex E2 atilde E3 adieresis E4 aring E5 ae E6 "
    "ccedilla E7 egrave E8 eacute E9 ecircumflex EA edieresis EB igrave EC iacute ED "
    "icircumflex EE idieresis EF eth F0 ntilde F1 ograve F2 oacute F3 ocircumflex F4 "
    "otilde F5 odieresis F6 divide F7 oslash F8 ugrave F9 uacute FA ucircumflex FB "
    "udieresis FC yacute FD thorn FE ydieresis FF dotlessi 131 Lslash 141 lslash 142 OE 152 "
    "oe 153 Scaron 160 scaron 161 Ydieresis 178 Zcaron 17D zcaron 17E florin 192 "
    "circumflex 2C6 caron 2C7 breve 2D8 dotaccent 2D9 ring 2DA ogonek 2DB tilde 2DC "
    "hungarumlaut 2DD endash 2013 emdash 2014 quoteleft 2018 quoteright 2019 "
    "quotesinglbase 201A quotedblleft 201C quotedblright 201D quotedblbase 201E dagger 2020 "
    "daggerdbl 2021 bullet 2022 ellipsis 2026 perthousand 2030 guilsinglleft 2039 "
    "guilsinglright 203A fraction 2044 Euro 20AC trademark 2122 partialdiff 2202 "
    "Delta 2206 product 220F summation 2211 radical 221A infinity 221E integral 222B "
    "approxequal 2248 notequal 2260 lessequal 2264 greaterequal 2265 lozenge 25CA ff FB00 "
    "fi FB01 fl FB02 ffi FB03 ffl FB04 "
    // The letters of Central and Eastern European languages.
    "Amacron 100 amacron 101 Abreve 102 abreve 103 Aogonek 104 aogonek 105 Cacute 106 "
    "cacute 107 Ccircumflex 108 ccircumflex 109 Cdotaccent 10A cdotaccent 10B Ccaron 10C "
    "ccaron 10D Dcaron 10E dcaron 10F Dcroat 110 dcroat 111 Emacron 112 emacron 113 "
    "Ebreve 114 ebreve 115 Edotaccent 116 edotaccent 117 Eogonek 118 eogonek 119 Ecaron 11A "
    "ecaron 11B Gcircumflex 11C gcircumflex 11D Gbreve 11E gbreve 11F Gdotaccent 120 "
    "gdotaccent 121 Gcommaaccent 122 gcommaaccent 123 Hcircumflex 124 hcircumflex 125 "
    "Hbar 126 hbar 127 Itilde 128 itilde 129 Imacron 12A imacron 12B Ibreve 12C ibreve 12D "
    "Iogonek 12E iogonek 12F Idotaccent 130 IJ 132 ij 133 Jcircumflex 134 jcircumflex 135 "
    "Kcommaaccent 136 kcommaaccent 137 kgreenlandic 138 Lacute 139 lacute 13A "
    "Lcommaaccent 13B lcommaaccent 13C Lcaron 13D lcaron 13E Ldot 13F ldot 140 Nacute 143 "
    "nacute 144 Ncommaaccent 145 ncommaaccent 146 Ncaron 147 ncaron 148 napostrophe 149 "
    "Eng 14A eng 14B Omacron 14C omacron 14D Obreve 14E obreve 14F Ohungarumlaut 150 "
    "ohungarumlaut 151 Racute 154 racute 155 Rcommaaccent 156 rcommaaccent 157 Rcaron 158 "
    "rcaron 159 Sacute 15A sacute 15B Scircumflex 15C scircumflex 15D Scedilla 15E "
    "scedilla 15F Tcommaaccent 162 tcommaaccent 163 Tcaron 164 tcaron 165 Tbar 166 tbar 167 "
    "Utilde 168 utilde 169 Umacron 16A umacron 16B Ubreve 16C ubreve 16D Uring 16E uring 16F "
    "Uhungarumlaut 170 uhungarumlaut 171 Uogonek 172 uogonek 173 Wcircumflex 174 "
    "wcircumflex 175 Ycircumflex 176 ycircumflex 177 Zacute 179 zacute 17A Zdotaccent 17B "
    "zdotaccent 17C longs 17F Scommaaccent 218 scommaaccent 219 dotlessj 237 "
    // Greek letters, as typesetters name them for a symbol font.
    "Alpha 391 Beta 392 Gamma 393 Epsilon 395 Zeta 396 Eta 397 Theta 398 Iota 399 Kappa 39A "
    "Lambda 39B Mu 39C Nu 39D Xi 39E Omicron 39F Pi 3A0 Rho 3A1 Sigma 3A3 Tau 3A4 "
    "Upsilon 3A5 Phi 3A6 Chi 3A7 Psi 3A8 Omega 3A9 alpha 3B1 beta 3B2 gamma 3B3 delta 3B4 "
    "epsilon 3B5 zeta 3B6 eta 3B7 theta 3B8 iota 3B9 kappa 3BA lambda 3BB nu 3BD xi 3BE "
    "omicron 3BF pi 3C0 rho 3C1 sigma1 3C2 sigma 3C3 tau 3C4 upsilon 3C5 phi 3C6 chi 3C7 "
    "psi 3C8 omega 3C9 theta1 3D1 Upsilon1 3D2 phi1 3D5 omega1 3D6 "
    // Signs of mathematics, arrows and the like.
    "figuredash 2012 quotereversed 201B onedotenleader 2024 twodotenleader 2025 minute 2032 "
    "second 2033 exclamdbl 203C franc 20A3 lira 20A4 peseta 20A7 Ifraktur 2111 afii61352 2116 "
    "weierstrass 2118 Rfraktur 211C Ohm 2126 estimated 212E aleph 2135 onethird 2153 "
    "twothirds 2154 oneeighth 215B threeeighths 215C fiveeighths 215D seveneighths 215E "
    "arrowleft 2190 arrowup 2191 arrowright 2192 arrowdown 2193 arrowboth 2194 "
    "arrowupdn 2195 carriagereturn 21B5 arrowdblleft 21D0 arrowdblup 21D1 arrowdblright 21D2 "
    "arrowdbldown 21D3 arrowdblboth 21D4 universal 2200 existential 2203 emptyset 2205 "
    "gradient 2207 element 2208 notelement 2209 suchthat 220B asteriskmath 2217 "
    "proportional 221D orthogonal 221F angle 2220 logicaland 2227 logicalor 2228 "
    "intersection 2229 union 222A therefore 2234 similar 223C congruent 2245 "
    "equivalence 2261 propersubset 2282 propersuperset 2283 notsubset 2284 reflexsubset 2286 "
    "reflexsuperset 2287 circleplus 2295 circlemultiply 2297 perpendicular 22A5 dotmath 22C5 "
    "integraltp 2320 integralbt 2321 angleleft 2329 angleright 232A spade 2660 club 2663 "
    "heart 2665 diamond 2666 registerserif AE registersans AE copyrightserif A9 "
    "copyrightsans A9 trademarkserif 2122 trademarksans 2122 ";

// The glyph names of the symbol font's own encoding, the codes 32 to 126 and then 160 to 255
// ("-" where the code has no glyph, or one that is a piece of a tall bracket or an arrow).
const char SymbolGlyphs[] =
    "space exclam universal numbersign existential percent ampersand suchthat parenleft "
    "parenright asteriskmath plus comma minus period slash zero one two three four five six "
    "seven eight nine colon semicolon less equal greater question congruent Alpha Beta Chi "
    "Delta Epsilon Phi Gamma Eta Iota theta1 Kappa Lambda Mu Nu Omicron Pi Theta Rho Sigma Tau "
    "Upsilon sigma1 Omega Xi Psi Zeta bracketleft therefore bracketright perpendicular "
    "underscore - alpha beta chi delta epsilon phi gamma eta iota phi1 kappa lambda mu nu "
    "omicron pi theta rho sigma tau upsilon omega1 omega xi psi zeta braceleft bar braceright "
    "similar "
    "Euro Upsilon1 minute lessequal fraction infinity florin club diamond heart spade "
    "arrowboth arrowleft arrowup arrowright arrowdown degree plusminus second greaterequal "
    "multiply proportional partialdiff bullet divide notequal equivalence approxequal ellipsis "
    "- - carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus emptyset "
    "intersection union propersuperset reflexsuperset notsubset propersubset reflexsubset "
    "element notelement angle gradient registerserif copyrightserif trademarkserif product "
    "radical dotmath logicalnot logicaland logicalor arrowdblboth arrowdblleft arrowdblup "
    "arrowdblright arrowdbldown lozenge angleleft registersans copyrightsans trademarksans "
    "summation - - - - - - - - - - - angleright integral integraltp - integralbt - - - - - - - "
    "- - -";

// The widths of the glyphs of the standard Latin fonts (which a PDF may use without giving
// their widths), in thousandths of an em, for the codes 32 to 255 of the Latin text encoding
// (code page 1252); 0 where it has no character.
const unsigned short TimesRomanWidths[224] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564,  250, 333, 250, 278,  500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564,  564, 444, 921, 722,  667, 667,
    722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  556, 722, 667, 556,  611, 722,
    722, 944, 722, 722, 611, 333, 278, 333, 469, 500, 333, 444,  500, 444, 500, 444,  333, 500,
    500, 278, 278, 500, 278, 778, 500, 500, 500, 500, 333, 389,  278, 500, 500, 722,  500, 500,
    444, 480, 200, 480, 541, 0,   500, 0,   333, 500, 444, 1000, 500, 500, 333, 1000, 556, 333,
    889, 0,   611, 0,   0,   333, 333, 444, 444, 350, 500, 1000, 333, 980, 389, 333,  722, 0,
    444, 722, 250, 333, 500, 500, 500, 500, 200, 500, 333, 760,  276, 500, 564, 333,  760, 333,
    400, 564, 300, 300, 333, 500, 453, 250, 333, 300, 310, 500,  750, 750, 750, 444,  722, 722,
    722, 722, 722, 722, 889, 667, 611, 611, 611, 611, 333, 333,  333, 333, 722, 722,  722, 722,
    722, 722, 722, 564, 722, 722, 722, 722, 722, 722, 556, 500,  444, 444, 444, 444,  444, 444,
    667, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 500,  500, 500, 500, 500,  500, 564,
    500, 500, 500, 500, 500, 500, 500, 500};
// Laid out like TimesRomanWidths: entry k is the width of code k + 32, so the first entry (250) is
// the space and the last, index 223, is code 255. A 0 entry stands for a code with no character,
// not a glyph of no width.
const unsigned short TimesBoldWidths[224] = {
    250,  333,  555, 500, 500,  1000, 833, 278, 333, 333, 500, 570,  250, 333,  250, 278,  500, 500,
    500,  500,  500, 500, 500,  500,  500, 500, 333, 333, 570, 570,  570, 500,  930, 722,  667, 722,
    722,  667,  611, 778, 778,  389,  500, 778, 667, 944, 722, 778,  611, 778,  722, 556,  667, 722,
    722,  1000, 722, 722, 667,  333,  278, 333, 581, 500, 333, 500,  556, 444,  556, 444,  333, 500,
    556,  278,  333, 556, 278,  833,  556, 500, 556, 556, 444, 389,  333, 556,  500, 722,  500, 500,
    444,  394,  220, 394, 520,  0,    500, 0,   333, 500, 500, 1000, 500, 500,  333, 1000, 556, 333,
    1000, 0,    667, 0,   0,    333,  333, 500, 500, 350, 500, 1000, 333, 1000, 389, 333,  722, 0,
    444,  722,  250, 333, 500,  500,  500, 500, 220, 500, 333, 747,  300, 500,  570, 333,  747, 333,
    400,  570,  300, 300, 333,  556,  540, 250, 333, 300, 330, 500,  750, 750,  750, 500,  722, 722,
    722,  722,  722, 722, 1000, 722,  667, 667, 667, 667, 389, 389,  389, 389,  722, 722,  778, 778,
    778,  778,  778, 570, 778,  722,  722, 722, 722, 722, 611, 556,  500, 500,  500, 500,  500, 500,
    722,  444,  444, 444, 444,  444,  278, 278, 278, 278, 500, 556,  500, 500,  500, 500,  500, 570,
    500,  556,  556, 556, 556,  500,  556, 500};
// Same layout as the other width tables: 224 entries indexed by the code minus 32, so a code below
// 32 has no entry and must not be looked up here.
const unsigned short TimesItalicWidths[224] = {
    250, 333, 420, 500, 500, 833, 778, 214, 333, 333, 500,  675, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 333, 333, 675, 675,  675, 500, 920, 611, 611, 667, 722, 611,
    611, 722, 722, 333, 444, 667, 556, 833, 667, 722, 611,  722, 611, 500, 556, 722, 611, 833, 611,
    556, 556, 389, 278, 389, 422, 500, 333, 500, 500, 444,  500, 444, 278, 500, 500, 278, 278, 444,
    278, 722, 500, 500, 500, 500, 389, 389, 278, 500, 444,  667, 444, 444, 389, 400, 275, 400, 541,
    0,   500, 0,   333, 500, 556, 889, 500, 500, 333, 1000, 500, 333, 944, 0,   556, 0,   0,   333,
    333, 556, 556, 350, 500, 889, 333, 980, 389, 333, 667,  0,   389, 556, 250, 389, 500, 500, 500,
    500, 275, 500, 333, 760, 276, 500, 675, 333, 760, 333,  400, 675, 300, 300, 333, 500, 523, 250,
    333, 300, 310, 500, 750, 750, 750, 500, 611, 611, 611,  611, 611, 611, 889, 667, 611, 611, 611,
    611, 333, 333, 333, 333, 722, 667, 722, 722, 722, 722,  722, 675, 722, 722, 722, 722, 722, 556,
    611, 500, 500, 500, 500, 500, 500, 500, 667, 444, 444,  444, 444, 444, 278, 278, 278, 278, 500,
    500, 500, 500, 500, 500, 500, 675, 500, 500, 500, 500,  500, 444, 500, 444};
// Same layout: 224 entries, the code minus 32 as index, 0 where the Latin text encoding has no
// character for the code.
const unsigned short TimesBoldItalicWidths[224] = {
    250, 389, 555, 500, 500, 833, 778, 278, 333, 333, 500, 570,  250, 333,  250, 278,  500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 570, 570,  570, 500,  832, 667,  667, 667,
    722, 667, 667, 722, 778, 389, 500, 667, 611, 889, 722, 722,  611, 722,  667, 556,  611, 722,
    667, 889, 667, 611, 611, 333, 278, 333, 570, 500, 333, 500,  500, 444,  500, 444,  333, 500,
    556, 278, 278, 500, 278, 778, 556, 500, 500, 500, 389, 389,  278, 556,  444, 667,  500, 444,
    389, 348, 220, 348, 570, 0,   500, 0,   333, 500, 500, 1000, 500, 500,  333, 1000, 556, 333,
    944, 0,   611, 0,   0,   333, 333, 500, 500, 350, 500, 1000, 333, 1000, 389, 333,  722, 0,
    389, 611, 250, 389, 500, 500, 500, 500, 220, 500, 333, 747,  266, 500,  606, 333,  747, 333,
    400, 570, 300, 300, 333, 576, 500, 250, 333, 300, 300, 500,  750, 750,  750, 500,  667, 667,
    667, 667, 667, 667, 944, 667, 667, 667, 667, 667, 389, 389,  389, 389,  722, 722,  722, 722,
    722, 722, 722, 570, 722, 722, 722, 722, 722, 611, 611, 500,  500, 500,  500, 500,  500, 500,
    722, 444, 444, 444, 444, 444, 278, 278, 278, 278, 500, 556,  500, 500,  500, 500,  500, 570,
    500, 556, 556, 556, 556, 444, 500, 444};
// Same layout as the Times tables: entry k is code k + 32, for 224 codes in all.
const unsigned short HelveticaWidths[224] = {
    278,  278, 355, 556, 556,  889, 667, 191, 333, 333, 389, 584,  278, 333,  278,  278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584,  584, 556,  1015, 667,  667, 722,
    722,  667, 611, 778, 722,  278, 500, 667, 556, 833, 722, 778,  667, 778,  722,  667,  611, 722,
    667,  944, 667, 667, 611,  278, 278, 278, 469, 556, 333, 556,  556, 500,  556,  556,  278, 556,
    556,  222, 222, 500, 222,  833, 556, 556, 556, 556, 333, 500,  278, 556,  500,  722,  500, 500,
    500,  334, 260, 334, 584,  0,   556, 0,   222, 556, 333, 1000, 556, 556,  333,  1000, 667, 333,
    1000, 0,   611, 0,   0,    222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500,  333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 260, 556, 333, 737,  370, 556,  584,  333,  737, 333,
    400,  584, 333, 333, 333,  556, 537, 278, 333, 333, 365, 556,  834, 834,  834,  611,  667, 667,
    667,  667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722,  722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556,  556,  556, 556,
    889,  500, 556, 556, 556,  556, 278, 278, 278, 278, 556, 556,  556, 556,  556,  556,  556, 584,
    611,  556, 556, 556, 556,  500, 556, 500};
// Same layout: 224 entries for the codes 32 to 255, the width of code c at index c - 32, in
// thousandths of an em.
const unsigned short HelveticaBoldWidths[224] = {
    278,  333, 474, 556, 556,  889, 722, 238, 333, 333, 389, 584,  278, 333,  278, 278,  556, 556,
    556,  556, 556, 556, 556,  556, 556, 556, 333, 333, 584, 584,  584, 611,  975, 722,  722, 722,
    722,  667, 611, 778, 722,  278, 556, 722, 611, 833, 722, 778,  667, 778,  722, 667,  611, 722,
    667,  944, 667, 667, 611,  333, 278, 333, 584, 556, 333, 556,  611, 556,  611, 556,  333, 611,
    611,  278, 278, 556, 278,  889, 611, 611, 611, 611, 389, 556,  333, 611,  556, 778,  556, 556,
    500,  389, 280, 389, 584,  0,   556, 0,   278, 556, 500, 1000, 556, 556,  333, 1000, 667, 333,
    1000, 0,   611, 0,   0,    278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333,  944, 0,
    500,  667, 278, 333, 556,  556, 556, 556, 280, 556, 333, 737,  370, 556,  584, 333,  737, 333,
    400,  584, 333, 333, 333,  611, 556, 278, 333, 333, 365, 556,  834, 834,  834, 611,  722, 722,
    722,  722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278,  278, 278,  722, 722,  778, 778,
    778,  778, 778, 584, 778,  722, 722, 722, 722, 667, 667, 611,  556, 556,  556, 556,  556, 556,
    889,  556, 556, 556, 556,  556, 278, 278, 278, 278, 611, 611,  611, 611,  611, 611,  611, 584,
    611,  611, 611, 611, 611,  556, 611, 556};

} // namespace importer::pdf

namespace importer {

using namespace importer::pdf;

// Returns the text of one code of the symbol font, looked up in a 256-entry table built from
// SymbolGlyphs on the first call. Codes below 0x20, from 0x7F to 0x9F, and those marked "-" are
// never filled, so they give an empty string.
QString SymbolFontChar(unsigned char ACode)
{
    // The lambda runs once, on the first call; C++ makes the initialisation of a function-local
    // static happen exactly once even when several threads call at the same time.
    static const std::array<QString, 256> codes = [] {
        std::array<QString, 256> c;
        // Splits on single spaces, so names and codes stay paired only while SymbolGlyphs has
        // exactly one space between names. A doubled space would give an empty name and move every
        // later name up by one code.
        const QList<QByteArray> names = QByteArray(SymbolGlyphs).split(' ');
        for (qsizetype k = 0; k < names.size(); ++k) {
            // The first 95 names are the codes 0x20 to 0x7E in order, and the rest start again at
            // 0xA0. For example, k = 0 gives 0x20 (space), k = 94 gives 0x7E, k = 95 gives 0xA0
            // and k = 96 gives 0xA1.
            const int code = k < 95 ? int(k) + 0x20 : int(k) - 95 + 0xA0;
            // The bound keeps names past the 96th of the second range out of the array, since they
            // would land above 0xFF. A "-" entry leaves its code as an empty QString.
            if (code < 256 && names[k] != "-")
                c[code] = GlyphText(names[k]);
        }
        return c;
    }();
    // ACode is an unsigned char, so the index is always within 0 to 255, and the 256-entry table
    // needs no bounds check.
    return codes[ACode];
}

// Maps a byte of Wingdings to one Unicode character, only for the codes listed below. Any other
// code gives an empty string, which AddSymbol in the RTF reader turns into a bullet when the code
// is above 0x20.
QString WingdingsChar(unsigned char ACode)
{
    // Held as char32_t because a code point may lie beyond 0xFFFF (0x1F610 below).
    // QString::fromUcs4 writes such a code point as a surrogate pair, two UTF-16 units.
    char32_t c = 0;
    switch (ACode) {
    // The space maps to itself. A space in a Wingdings run therefore stays a space: AddSymbol
    // keeps the result as it is and does not replace it with a bullet.
    case 0x20:
        c = U' ';
        break;
    case 0x22:
        c = 0x2702; // scissors
        break;
    case 0x45:
        c = 0x261C; // hands pointing left and right
        break;
    case 0x46:
        c = 0x261E;
        break;
    case 0x4A:
        c = 0x263A; // faces: smiling, neutral, frowning
        break;
    case 0x4B:
        // 0x1F610 is above 0xFFFF, so this is the one code whose result is two QChars long instead
        // of one.
        c = 0x1F610;
        break;
    case 0x4C:
        c = 0x2639;
        break;
    case 0x6C:
        c = 0x25CF; // black circle
        break;
    case 0x6E:
        c = 0x25A0; // black square
        break;
    case 0x6F:
        c = 0x25A1; // white square
        break;
    case 0x71:
        c = 0x2751; // shadowed white squares
        break;
    case 0x72:
        c = 0x2752;
        break;
    case 0x73:
        c = 0x2B27; // diamonds and lozenges
        break;
    case 0x74:
        c = 0x29EB;
        break;
    case 0x75:
        c = 0x25C6;
        break;
    case 0x76:
        c = 0x2756;
        break;
    case 0x77:
        c = 0x2B25;
        break;
    case 0xA1:
        c = 0x25CB; // white circle
        break;
    case 0xA7:
        c = 0x25AA; // small black square
        break;
    case 0xA8:
        c = 0x25FB; // white square
        break;
    case 0xAB:
        c = 0x2605; // black star
        break;
    case 0xD8:
        c = 0x27A2; // arrowhead
        break;
    case 0xE8:
        c = 0x2794; // arrows
        break;
    case 0xF0:
        c = 0x21E8;
        break;
    case 0xFB:
        c = 0x2717; // ballot x, check mark, ballot boxes
        break;
    case 0xFC:
        c = 0x2713;
        break;
    case 0xFD:
        c = 0x2612;
        break;
    case 0xFE:
        c = 0x2611;
        break;
    // Returns an empty string instead of falling through with c = 0, which would give a string
    // holding one NUL character. Callers test isEmpty() to tell an unknown code.
    default:
        return QString();
    }
    // Converts the single code point in c. The result is one QChar, or two for a code point above
    // 0xFFFF.
    return QString::fromUcs4(&c, 1);
}

} // namespace importer
