# Draws the bar chart of compare.sh: each measure's ratio against its peer,
# as a share of the target. Call with data='FILE' and output='FILE.svg'.
set terminal svg size 900,480 dynamic font "sans,12" background rgb "white"
set output output
set title "pctswap against its peers: ratio / target (at most 1 meets the target)"
set style data histograms
set style fill solid 0.8 border -1
set boxwidth 0.7
set yrange [0:*]
set ytics nomirror
set xtics rotate by -30 nomirror
set grid ytics
set key off
set bmargin 7
set rmargin 6
plot data using 2:xtic(1) linecolor rgb "#3b75af", \
     1 with lines dashtype 2 linewidth 2 linecolor rgb "#c0392b"
