# A two-page report as a report generator writes it by default (the content of its pages in
# ASCII85 over the Flate filter), without the time it was made. Writes the file named by its
# argument. Needs the generator's Python package (apt-get install python3-reportlab).
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

pdf = canvas.Canvas(sys.argv[1], pagesize=A4, invariant=1)
pdf.setTitle("Quarterly figures")
pdf.setFont("Helvetica-Bold", 16)
pdf.drawString(72, 770, "Quarterly figures")
pdf.setFont("Helvetica", 11)
pdf.drawString(72, 740, "Sales in Zürich rose by 12 % to €1,250,000.")
pdf.drawString(72, 726, "The café on the first floor opens at 8 – staff first.")
pdf.showPage()
pdf.setFont("Helvetica", 11)
pdf.drawString(72, 770, "Second page: costs and notes.")
pdf.save()
