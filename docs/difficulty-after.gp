# Written by stagegen --report; draw with: gnuplot THIS_FILE
$panel0 << EOD
50 97.0 36.0 7.0 21.0 1.0 0.0 100.0 100.0 100.0
150 95.0 29.0 3.0 23.0 3.0 0.0 100.0 100.0 100.0
250 93.0 33.0 3.0 22.0 3.0 0.0 100.0 100.0 100.0
350 86.0 26.0 5.0 15.0 5.0 1.0 100.0 100.0 100.0
450 82.0 26.0 4.0 23.0 2.0 0.0 100.0 100.0 98.0
550 87.0 23.0 0.0 14.0 2.0 0.0 100.0 100.0 100.0
650 87.0 29.0 4.0 16.0 2.0 0.0 100.0 100.0 100.0
750 83.0 27.0 1.0 16.0 2.0 0.0 100.0 100.0 99.0
850 84.0 24.0 1.0 9.0 0.0 0.0 100.0 100.0 91.0
950 73.0 33.0 2.0 10.0 1.0 0.0 100.0 100.0 98.0
1050 80.0 19.0 3.0 20.0 3.0 0.0 100.0 100.0 97.0
1150 71.0 18.0 0.0 10.0 0.0 0.0 100.0 100.0 97.0
1250 77.0 21.0 4.0 10.0 0.0 0.0 100.0 100.0 100.0
1350 71.0 25.0 1.0 13.0 2.0 0.0 100.0 100.0 99.0
1450 69.0 14.0 0.0 11.0 4.0 0.0 100.0 100.0 100.0
1550 67.0 24.0 1.0 14.0 2.0 1.0 100.0 100.0 100.0
1650 66.0 14.0 0.0 13.0 4.0 0.0 100.0 100.0 100.0
1750 56.0 7.0 0.0 15.0 2.0 0.0 100.0 100.0 98.0
1850 64.0 10.0 0.0 18.0 2.0 0.0 100.0 100.0 97.0
1950 60.0 15.0 0.0 17.0 0.0 0.0 100.0 100.0 98.0
2050 53.0 19.0 1.0 18.0 2.0 0.0 100.0 100.0 99.0
2150 65.0 10.0 0.0 11.0 2.0 0.0 100.0 100.0 99.0
2250 65.0 8.0 0.0 9.0 0.0 0.0 100.0 100.0 97.0
2350 60.0 9.0 0.0 11.0 1.0 0.0 100.0 100.0 99.0
2450 52.0 9.0 0.0 19.0 4.0 0.0 100.0 99.0 94.0
2550 58.0 7.0 1.0 13.0 0.0 0.0 100.0 100.0 97.0
2650 55.0 8.0 1.0 12.0 2.0 0.0 100.0 100.0 98.0
2750 53.0 7.0 0.0 16.0 2.0 0.0 100.0 100.0 100.0
2850 48.0 9.0 2.0 16.0 3.0 2.0 100.0 100.0 100.0
2950 41.0 1.0 0.0 9.0 2.0 0.0 100.0 100.0 99.0
3050 51.0 11.0 0.0 8.0 0.0 0.0 100.0 100.0 99.0
3150 43.0 5.0 0.0 12.0 1.0 0.0 100.0 100.0 99.0
3250 49.0 10.0 3.0 10.0 1.0 0.0 100.0 100.0 98.0
3350 42.0 5.0 1.0 12.0 2.0 0.0 100.0 100.0 97.0
3450 48.0 8.0 2.0 10.0 1.0 1.0 100.0 100.0 94.0
3550 32.0 4.0 1.0 5.0 1.0 1.0 100.0 100.0 99.0
3650 35.0 6.0 1.0 15.0 2.0 0.0 100.0 100.0 90.0
3750 37.0 7.0 1.0 15.0 1.0 1.0 100.0 100.0 98.0
3850 30.0 5.0 2.0 5.0 2.0 1.0 100.0 100.0 94.0
3950 23.0 4.0 0.0 12.0 4.0 1.0 100.0 100.0 84.0
4050 35.0 9.0 1.0 7.0 4.0 1.0 100.0 100.0 81.0
4150 30.0 9.0 3.0 9.0 3.0 1.0 100.0 100.0 82.0
4250 29.0 10.0 3.0 7.0 3.0 0.0 100.0 100.0 86.0
4350 32.0 11.0 4.0 11.0 4.0 2.0 100.0 99.0 84.0
4450 28.0 9.0 7.0 6.0 4.0 3.0 100.0 100.0 88.0
4550 28.0 11.0 7.0 5.0 2.0 2.0 100.0 100.0 91.0
4650 15.0 9.0 4.0 5.0 1.0 1.0 100.0 100.0 88.0
4750 20.0 5.0 1.0 4.0 2.0 1.0 100.0 100.0 89.0
EOD
$panel1 << EOD
50 96.0 72.0 71.0 49.0 24.0 22.0 100.0 100.0 100.0
150 98.0 72.0 71.0 47.0 25.0 25.0 100.0 100.0 100.0
250 93.0 71.0 71.0 44.0 24.0 24.0 100.0 100.0 100.0
350 87.0 47.0 38.0 28.0 13.0 10.0 100.0 100.0 100.0
450 84.0 37.0 16.0 27.0 10.0 6.0 100.0 100.0 100.0
550 81.0 46.0 32.0 21.0 10.0 7.0 100.0 100.0 100.0
650 71.0 37.0 18.0 12.0 5.0 4.0 100.0 100.0 100.0
750 71.0 31.0 6.0 10.0 3.0 1.0 100.0 100.0 98.0
850 79.0 24.0 9.0 14.0 8.0 2.0 100.0 100.0 99.0
950 67.0 17.0 5.0 15.0 8.0 5.0 100.0 100.0 97.0
1050 55.0 11.0 4.0 7.0 2.0 0.0 100.0 100.0 99.0
1150 58.0 10.0 2.0 11.0 4.0 1.0 100.0 100.0 96.0
1250 53.0 13.0 5.0 12.0 3.0 2.0 100.0 100.0 97.0
1350 55.0 11.0 3.0 14.0 6.0 4.0 100.0 100.0 97.0
1450 39.0 12.0 2.0 13.0 6.0 5.0 100.0 100.0 93.0
1550 38.0 7.0 4.0 6.0 3.0 3.0 100.0 100.0 95.0
1650 38.0 18.0 6.0 3.0 1.0 0.0 100.0 100.0 93.0
1750 35.0 12.0 8.0 11.0 8.0 7.0 100.0 100.0 94.0
1850 28.0 14.0 6.0 5.0 4.0 3.0 100.0 100.0 88.0
1950 27.0 15.0 6.0 4.0 3.0 1.0 100.0 100.0 82.0
EOD
set terminal pngcairo size 1100,840 font 'DejaVu Sans,10'
set output 'difficulty-after.png'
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
