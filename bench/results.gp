# Draws the bar chart of compare.sh: each measure's ratio against its peer,
# as a share of its target, so that a bar at or below the line is a target
# met. Call with data='FILE' and output='FILE.svg'; each data line holds a
# label, the share and a colour (blue for a target met, red otherwise).
set terminal svg size 960,520 dynamic font "sans,12" background rgb "white"
set output output
set title "pctswap against its peers: ratio / target (at most 1 meets the target)"
set style fill solid 0.85 border -1
set boxwidth 0.6
set offsets 0.6, 0.6, 0, 0
set yrange [0:*]
set ytics nomirror
set xtics rotate by -35 nomirror
set grid ytics
set key off
set bmargin 9
set rmargin 8
plot data using 0:2:3:xtic(1) with boxes linecolor rgb variable, \
     '' using 0:2:(sprintf("%.2f", $2)) with labels offset 0,0.8 notitle, \
     1 with lines dashtype 2 linewidth 2 linecolor rgb "#c0392b"
