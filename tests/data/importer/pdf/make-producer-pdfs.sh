#!/usr/bin/env bash
# Writes the sample PDFs of real producers in this folder from the files in sources/: a word
# processor's export of a short document, a manual page typeset to PostScript and converted
# (compressed, and with its pages left uncompressed), a text file's page with its header, and
# the samples of signs, accents, fonts without widths, fallback glyphs, page images, list
# bullets (also as RTF), right-to-left text, text in the symbol font and a report generator's
# report below.
# Needs: apt-get install libreoffice-writer-nogui ghostscript groff enscript python3-reportlab
#   netpbm qpdf
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp sources/* "$work"
(cd "$work" && HOME="$work" libreoffice --headless --convert-to pdf minutes.fodt >/dev/null)
cp "$work/minutes.pdf" minutes-writer.pdf
groff -man -Tps sources/tally.1 >"$work/tally.ps"
ps2pdf "$work/tally.ps" tally-ps2pdf.pdf
ps2pdf -dCompressPages=false "$work/tally.ps" tally-uncompressed.pdf
# The page header shows the file's time.
touch -d "2026-12-11 10:41:09" "$work/news.txt"
(cd "$work" && enscript -q -o news.ps news.txt)
ps2pdf "$work/news.ps" news-enscript.pdf
# Greek letters, arrows and signs of mathematics: named in the encoding's differences by the
# typesetter's own PDF output, and in the symbol font's own encoding by the converter.
groff -man -Tpdf sources/angles.1 >angles-groff.pdf
groff -man -Tps sources/angles.1 >"$work/angles.ps"
ps2pdf "$work/angles.ps" angles-ps2pdf.pdf
# Letters the fonts lack, drawn by the typesetter as a letter and an accent over it (the input
# is UTF-8, read through its preprocessor).
groff -k -man -Tpdf sources/accents.1 >accents-groff.pdf
groff -k -man -Tps sources/accents.1 >"$work/accents.ps"
ps2pdf "$work/accents.ps" accents-ps2pdf.pdf
# The typesetter's own PDF output written again by the converter, which leaves the standard
# fonts without their widths.
groff -man -Tpdf sources/tally.1 >"$work/tally.pdf"
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=tally-rewritten.pdf "$work/tally.pdf"
# Characters that no font of the machine has (here Japanese and Korean, with only the DejaVu
# fonts installed): the word processor shows a fallback glyph, its text given apart.
(cd "$work" && HOME="$work" libreoffice --headless --convert-to pdf fallback.fodt >/dev/null)
cp "$work/fallback.pdf" fallback-writer.pdf
# The manual page's pages as images only (no text to read).
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfimage8 -r30 -sOutputFile=tally-image.pdf tally-ps2pdf.pdf
# List bullets: the word processor's own, and the private characters of the symbol font and of
# Wingdings (which no font of the machine has) that documents from other word processors carry;
# as PDF, and as RTF beside the other RTF samples.
(cd "$work" && HOME="$work" libreoffice --headless --convert-to pdf bullets.fodt >/dev/null)
cp "$work/bullets.pdf" bullets-writer.pdf
(cd "$work" && HOME="$work" libreoffice --headless --convert-to rtf bullets.fodt >/dev/null)
cp "$work/bullets.rtf" ../rtf/writer-bullets.rtf
# Right-to-left text: a Hebrew line, an Arabic line, a Hebrew line with numbers and a Latin name,
# and Hebrew and Arabic words with their points and vowel signs in a Latin line.
(cd "$work" && HOME="$work" libreoffice --headless --convert-to pdf righttoleft.fodt >/dev/null)
cp "$work/righttoleft.pdf" righttoleft-writer.pdf
# Text in the symbol font (which the machine lacks): the word processor draws it in its own font
# of symbols, whose map gives the symbol font's codes.
cp ../rtf/writer-symbol.fodt "$work"
(cd "$work" && HOME="$work" libreoffice --headless --convert-to pdf writer-symbol.fodt >/dev/null)
cp "$work/writer-symbol.pdf" symbol-writer.pdf
# A report generator's report: the content of its pages in ASCII85 over the Flate filter (the
# generator is the system's Python package).
/usr/bin/python3 sources/report.py report-reportlab.pdf
# A scanned letter (a page image of 11 MB, left uncompressed, under its caption) followed by
# three typed pages, joined into a file written for fast viewing on the web: the first page's
# objects come first, the typed pages' after the image, past the first 10 MiB. Kept packed.
(cd "$work" && groff -ms -Tps survey-letter.ms >letter.ps)
gs -q -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r200 -dFirstPage=1 -dLastPage=1 \
    -sOutputFile="$work/letter.ppm" "$work/letter.ps"
pnmtops -noturn -nocenter -scale=0.36 "$work/letter.ppm" >"$work/scan.eps" 2>/dev/null
(cd "$work" && groff -ms -Tps survey-scan.ms >scan.ps)
ps2pdf -dEncodeColorImages=false -dAutoFilterColorImages=false -dDownsampleColorImages=false \
    "$work/scan.ps" "$work/scan.pdf"
(cd "$work" && groff -ms -Tpdf survey-typed.ms >typed.pdf)
qpdf --deterministic-id --linearize --compress-streams=n --decode-level=none --empty \
    --pages "$work/scan.pdf" "$work/typed.pdf" -- "$work/survey.pdf"
gzip -9n <"$work/survey.pdf" >survey-linearized.pdf.gz
