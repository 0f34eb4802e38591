# Draws the chart of compare.sh: each tool's wall time on each corpus, bars
# side by side on a log scale, pctswap's first and in its own colour, each
# with its throughput written on it, and the processor time that each tool
# takes to start on the 1 KiB template. Call with data='FILE',
# output='FILE.svg', title='TEXT' and subtitle='TEXT' (the machine, the
# version and the runs); the data file has a header line of tool names, each
# followed by the column of its bars' labels, and a line per corpus, "-"
# where a tool does not do that job.
set terminal svg size 1080,600 dynamic font "sans,12" background rgb "white"
set output output
set title title . "\n" . subtitle
set datafile missing "-"
set key autotitle columnheader
set style fill solid 0.9 border -1
set logscale y
set format y "%g"
set autoscale yfixmax
set ylabel "milliseconds, log scale (lower is better)"
set grid ytics
set key top right
set xtics nomirror scale 0
set ytics nomirror
set xrange [-0.5:3.5]
set offsets 0, 0, graph 0.3, graph 0.05
set bmargin 5
set label 1 "No bar: the tool does not do that job. unix2dos turns LF into CR LF but expands nothing; envsubst expands ${NAME} but keeps LF;\nperl's one-liner does both and is timed on the template and at start-up; cat only copies, the floor for any filter." \
  at screen 0.5, screen 0.045 center font ",10" noenhanced
colours = "#1f5fa8 #9e9e9e #c9a227 #8e6bb0 #5aa06a"
tools = 5
width = 0.8 / tools
# Tool i's bar in the group of corpus n (from 0) stands at n, shifted by its
# place among the tools; its time is in column 2i, its label in 2i + 1.
place(n, i) = n + (i - (tools + 1) / 2.0) * width
plot data using 0:(NaN):xtic(1) notitle, \
     for [i=1:tools] data using (place($0, i)):2*i:(width) \
       with boxes title columnheader(2*i) linecolor rgb word(colours, i), \
     for [i=1:tools] data using (place($0, i)):2*i:(stringcolumn(2*i+1)) \
       with labels center offset 0,1.2 font ",9" noenhanced notitle
