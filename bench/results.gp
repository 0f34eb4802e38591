# Draws the chart of compare.sh: each tool's wall time on each corpus, bars
# side by side on a log scale, pctswap's first and in its own colour. Call
# with data='FILE', output='FILE.svg' and title='TEXT'; the data file has a
# header line of tool names and a line per corpus, "-" where a tool does not
# do that job.
set terminal svg size 960,520 dynamic font "sans,12" background rgb "white"
set output output
set title title
set datafile missing "-"
set key autotitle columnheader
set style fill solid 0.9 border -1
set logscale y
set format y "%.0f"
set autoscale yfixmax
set ylabel "milliseconds, log scale (lower is better)"
set grid ytics
set key top right
set xtics nomirror scale 0
set ytics nomirror
set xrange [-0.5:2.5]
set offsets 0, 0, graph 0.15, graph 0.05
colours = "#1f5fa8 #9e9e9e #c9a227 #8e6bb0 #5aa06a"
tools = 5
width = 0.8 / tools
# Tool i's bar in the group of corpus n (from 0) stands at n, shifted by its
# place among the tools.
place(n, i) = n + (i - 2 - (tools - 1) / 2.0) * width
plot data using 0:(NaN):xtic(1) notitle, \
     for [i=2:tools+1] data using (place($0, i)):i:(width) \
       with boxes title columnheader(i) linecolor rgb word(colours, i-1), \
     for [i=2:tools+1] data using (place($0, i)):i:(sprintf("%.0f", column(i))) \
       with labels offset 0,0.6 font ",10" notitle
