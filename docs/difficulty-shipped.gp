# Written by stagegen --report; draw with: gnuplot THIS_FILE
$panel0 << EOD
50 99.0 38.0 8.0 38.0 1.0 0.0 100.0 100.0 100.0
150 98.0 29.0 3.0 29.0 3.0 0.0 100.0 100.0 100.0
250 95.0 34.0 3.0 25.0 3.0 1.0 100.0 100.0 100.0
350 87.0 29.0 5.0 18.0 5.0 1.0 100.0 100.0 100.0
450 88.0 29.0 4.0 25.0 2.0 0.0 100.0 100.0 98.0
550 91.0 27.0 1.0 16.0 2.0 0.0 100.0 100.0 100.0
650 87.0 30.0 4.0 17.0 2.0 0.0 100.0 100.0 100.0
750 87.0 29.0 1.0 17.0 2.0 0.0 100.0 100.0 100.0
850 86.0 25.0 1.0 10.0 0.0 0.0 100.0 100.0 85.0
950 76.0 35.0 2.0 10.0 1.0 0.0 100.0 100.0 92.0
1050 82.0 19.0 3.0 20.0 2.0 0.0 100.0 100.0 93.0
1150 77.0 18.0 0.0 11.0 0.0 0.0 100.0 100.0 92.0
1250 78.0 21.0 1.0 10.0 0.0 0.0 100.0 100.0 94.0
1350 73.0 25.0 1.0 13.0 1.0 0.0 100.0 100.0 94.0
1450 71.0 15.0 0.0 12.0 4.0 0.0 100.0 100.0 91.0
1550 70.0 24.0 1.0 16.0 2.0 1.0 100.0 100.0 88.0
1650 64.0 13.0 0.0 13.0 4.0 0.0 100.0 100.0 82.0
1750 56.0 8.0 0.0 14.0 2.0 0.0 100.0 100.0 70.0
1850 62.0 10.0 0.0 18.0 2.0 0.0 100.0 100.0 67.0
1950 60.0 14.0 0.0 15.0 0.0 0.0 100.0 100.0 64.0
2050 51.0 18.0 0.0 18.0 2.0 0.0 100.0 100.0 56.0
2150 63.0 8.0 0.0 11.0 2.0 0.0 100.0 100.0 52.0
2250 61.0 6.0 0.0 8.0 0.0 0.0 100.0 100.0 48.0
2350 59.0 10.0 0.0 11.0 1.0 0.0 100.0 100.0 50.0
2450 51.0 9.0 0.0 17.0 4.0 0.0 100.0 99.0 39.0
2550 55.0 6.0 0.0 12.0 1.0 0.0 100.0 100.0 43.0
2650 51.0 6.0 1.0 9.0 2.0 0.0 100.0 100.0 47.0
2750 49.0 6.0 0.0 16.0 1.0 0.0 100.0 100.0 47.0
2850 45.0 9.0 2.0 15.0 2.0 2.0 100.0 100.0 41.0
2950 34.0 1.0 0.0 7.0 2.0 0.0 100.0 100.0 45.0
3050 41.0 10.0 0.0 6.0 0.0 0.0 100.0 100.0 28.0
3150 38.0 4.0 0.0 11.0 1.0 0.0 100.0 100.0 32.0
3250 44.0 10.0 3.0 9.0 1.0 0.0 100.0 99.0 42.0
3350 38.0 4.0 0.0 9.0 2.0 0.0 100.0 100.0 36.0
3450 41.0 7.0 2.0 8.0 1.0 1.0 100.0 100.0 50.0
3550 27.0 4.0 1.0 5.0 1.0 1.0 100.0 100.0 42.0
3650 25.0 3.0 1.0 13.0 1.0 0.0 100.0 100.0 40.0
3750 27.0 5.0 1.0 12.0 1.0 1.0 100.0 100.0 51.0
3850 24.0 4.0 2.0 5.0 2.0 1.0 100.0 99.0 43.0
3950 17.0 2.0 0.0 8.0 4.0 1.0 100.0 98.0 40.0
4050 22.0 6.0 1.0 6.0 3.0 1.0 100.0 100.0 51.0
4150 20.0 5.0 3.0 8.0 2.0 1.0 100.0 100.0 52.0
4250 20.0 6.0 3.0 5.0 2.0 0.0 100.0 100.0 51.0
4350 20.0 9.0 4.0 10.0 3.0 2.0 100.0 99.0 54.0
4450 17.0 8.0 7.0 5.0 4.0 3.0 100.0 100.0 55.0
4550 18.0 9.0 7.0 3.0 2.0 2.0 100.0 100.0 54.0
4650 12.0 7.0 4.0 2.0 1.0 1.0 100.0 100.0 49.0
4750 8.0 2.0 1.0 4.0 1.0 1.0 100.0 100.0 53.0
EOD
$panel1 << EOD
50 100.0 71.0 71.0 100.0 22.0 22.0 100.0 100.0 100.0
150 100.0 71.0 71.0 84.0 25.0 25.0 100.0 100.0 100.0
250 96.0 71.0 71.0 49.0 24.0 24.0 100.0 100.0 100.0
350 87.0 45.0 38.0 29.0 13.0 10.0 100.0 100.0 100.0
450 86.0 29.0 18.0 27.0 8.0 6.0 100.0 100.0 100.0
550 81.0 40.0 34.0 21.0 9.0 7.0 100.0 100.0 100.0
650 68.0 25.0 18.0 9.0 4.0 4.0 100.0 100.0 100.0
750 67.0 23.0 7.0 9.0 1.0 1.0 100.0 100.0 98.0
850 76.0 16.0 10.0 14.0 6.0 2.0 100.0 100.0 96.0
950 58.0 12.0 5.0 13.0 7.0 5.0 100.0 100.0 95.0
1050 46.0 9.0 3.0 6.0 2.0 0.0 100.0 100.0 59.0
1150 46.0 6.0 2.0 8.0 3.0 1.0 100.0 99.0 59.0
1250 45.0 8.0 5.0 10.0 2.0 2.0 100.0 100.0 64.0
1350 41.0 5.0 2.0 9.0 6.0 4.0 100.0 100.0 65.0
1450 25.0 8.0 2.0 9.0 5.0 5.0 99.0 99.0 48.0
1550 19.0 6.0 4.0 4.0 3.0 3.0 100.0 100.0 50.0
1650 27.0 10.0 6.0 1.0 0.0 0.0 99.0 99.0 53.0
1750 13.0 11.0 8.0 8.0 7.0 7.0 100.0 100.0 55.0
1850 12.0 8.0 6.0 4.0 3.0 3.0 100.0 100.0 58.0
1950 6.0 6.0 6.0 1.0 1.0 1.0 96.0 96.0 63.0
EOD
set terminal pngcairo size 1100,840 font 'DejaVu Sans,10'
set output 'difficulty-shipped.png'
set multiplot layout 2,1
set yrange [0:100]
set ylabel 'stages reaching the stars (%)'
set xlabel 'stage number'
set grid
set key outside right top noenhanced
set xrange [0:*]
set title 'BeadListData_S.xml (score, 4800 of 4800 stages)' noenhanced
plot $panel0 using 1:2 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#d95f02' title 'random (best of 8), 1 star', \
     $panel0 using 1:3 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#d95f02' title 'random (best of 8), 2 stars', \
     $panel0 using 1:4 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#d95f02' title 'random (best of 8), 3 stars', \
     $panel0 using 1:5 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#1b9e77' title 'greedy, 1 star', \
     $panel0 using 1:6 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#1b9e77' title 'greedy, 2 stars', \
     $panel0 using 1:7 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#1b9e77' title 'greedy, 3 stars', \
     $panel0 using 1:8 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#7570b3' title 'solver (short), 1 star', \
     $panel0 using 1:9 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#7570b3' title 'solver (short), 2 stars', \
     $panel0 using 1:10 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#7570b3' title 'solver (short), 3 stars'
set title 'BeadListData_B.xml (beads cleared, 2000 of 2000 stages)' noenhanced
plot $panel1 using 1:2 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#d95f02' title 'random (best of 8), 1 star', \
     $panel1 using 1:3 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#d95f02' title 'random (best of 8), 2 stars', \
     $panel1 using 1:4 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#d95f02' title 'random (best of 8), 3 stars', \
     $panel1 using 1:5 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#1b9e77' title 'greedy, 1 star', \
     $panel1 using 1:6 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#1b9e77' title 'greedy, 2 stars', \
     $panel1 using 1:7 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#1b9e77' title 'greedy, 3 stars', \
     $panel1 using 1:8 with linespoints lw 2 pt 7 ps 0.6 dt 1 lc rgb '#7570b3' title 'solver (short), 1 star', \
     $panel1 using 1:9 with linespoints lw 2 pt 7 ps 0.6 dt 2 lc rgb '#7570b3' title 'solver (short), 2 stars', \
     $panel1 using 1:10 with linespoints lw 2 pt 7 ps 0.6 dt 3 lc rgb '#7570b3' title 'solver (short), 3 stars'
unset multiplot
