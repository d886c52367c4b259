# Written by stagegen --report; draw with: gnuplot THIS_FILE
$panel0 << EOD
50 100.0 48.0 11.0 81.0 4.0 1.0 100.0 100.0 100.0
150 100.0 42.0 6.0 71.0 7.0 1.0 100.0 100.0 99.0
250 99.0 49.0 5.0 60.0 7.0 3.0 100.0 100.0 100.0
350 97.0 39.0 4.0 43.0 7.0 1.0 100.0 100.0 100.0
450 95.0 33.0 5.0 48.0 11.0 1.0 100.0 100.0 98.0
550 95.0 36.0 4.0 35.0 8.0 1.0 100.0 100.0 100.0
650 91.0 20.0 3.0 24.0 5.0 0.0 100.0 100.0 100.0
750 90.0 25.0 4.0 34.0 7.0 1.0 100.0 100.0 99.0
850 99.0 22.0 0.0 55.0 3.0 0.0 100.0 100.0 96.0
950 91.0 15.0 2.0 45.0 1.0 0.0 100.0 100.0 98.0
1050 95.0 16.0 4.0 43.0 8.0 2.0 100.0 100.0 100.0
1150 78.0 13.0 0.0 23.0 0.0 0.0 100.0 100.0 98.0
1250 64.0 12.0 3.0 20.0 1.0 0.0 100.0 100.0 100.0
1350 58.0 16.0 2.0 15.0 3.0 0.0 100.0 100.0 96.0
1450 55.0 8.0 0.0 15.0 2.0 0.0 100.0 100.0 97.0
1550 41.0 7.0 1.0 10.0 2.0 1.0 100.0 100.0 92.0
1650 87.0 11.0 1.0 45.0 1.0 0.0 100.0 100.0 98.0
1750 74.0 3.0 1.0 40.0 1.0 0.0 100.0 100.0 97.0
1850 64.0 6.0 1.0 27.0 3.0 1.0 100.0 100.0 93.0
1950 53.0 14.0 1.0 18.0 0.0 0.0 100.0 100.0 96.0
2050 43.0 5.0 0.0 12.0 1.0 0.0 100.0 100.0 93.0
2150 40.0 4.0 2.0 8.0 3.0 1.0 100.0 100.0 91.0
2250 31.0 5.0 1.0 9.0 2.0 0.0 100.0 97.0 90.0
2350 27.0 4.0 0.0 6.0 1.0 0.0 100.0 99.0 94.0
2450 74.0 8.0 1.0 36.0 3.0 1.0 100.0 100.0 94.0
2550 64.0 11.0 3.0 19.0 2.0 0.0 100.0 100.0 85.0
2650 51.0 9.0 3.0 16.0 2.0 0.0 100.0 100.0 92.0
2750 35.0 2.0 0.0 20.0 3.0 0.0 100.0 98.0 91.0
2850 35.0 7.0 3.0 11.0 3.0 2.0 100.0 99.0 95.0
2950 25.0 2.0 0.0 8.0 1.0 0.0 100.0 99.0 86.0
3050 24.0 4.0 0.0 6.0 1.0 0.0 100.0 97.0 81.0
3150 17.0 2.0 0.0 6.0 0.0 0.0 100.0 98.0 77.0
3250 55.0 10.0 3.0 18.0 5.0 0.0 100.0 100.0 91.0
3350 46.0 7.0 3.0 21.0 2.0 0.0 100.0 100.0 86.0
3450 49.0 11.0 3.0 17.0 2.0 1.0 100.0 99.0 92.0
3550 28.0 3.0 1.0 7.0 1.0 1.0 100.0 99.0 93.0
3650 26.0 6.0 1.0 12.0 3.0 0.0 100.0 98.0 83.0
3750 37.0 8.0 1.0 12.0 3.0 1.0 100.0 97.0 88.0
3850 22.0 8.0 3.0 4.0 2.0 1.0 100.0 98.0 84.0
3950 17.0 7.0 1.0 7.0 4.0 1.0 100.0 96.0 78.0
4050 50.0 19.0 2.0 23.0 3.0 1.0 100.0 100.0 88.0
4150 41.0 17.0 5.0 22.0 4.0 1.0 100.0 100.0 88.0
4250 37.0 6.0 3.0 13.0 5.0 0.0 100.0 98.0 87.0
4350 44.0 16.0 5.0 19.0 5.0 2.0 100.0 99.0 85.0
4450 23.0 10.0 7.0 8.0 3.0 3.0 100.0 99.0 80.0
4550 25.0 12.0 7.0 8.0 3.0 2.0 100.0 95.0 79.0
4650 21.0 7.0 4.0 6.0 3.0 1.0 100.0 97.0 83.0
4750 21.0 4.0 1.0 6.0 3.0 1.0 99.0 95.0 81.0
EOD
$panel1 << EOD
50 100.0 100.0 100.0 100.0 99.0 90.0 100.0 100.0 100.0
150 100.0 100.0 100.0 100.0 99.0 85.0 100.0 100.0 100.0
250 100.0 100.0 100.0 100.0 98.0 81.0 100.0 100.0 100.0
350 100.0 100.0 89.0 100.0 92.0 62.0 100.0 100.0 100.0
450 100.0 100.0 83.0 99.0 90.0 40.0 100.0 100.0 100.0
550 100.0 100.0 82.0 99.0 79.0 28.0 100.0 100.0 100.0
650 100.0 100.0 68.0 95.0 68.0 21.0 100.0 100.0 100.0
750 100.0 93.0 41.0 86.0 47.0 9.0 100.0 100.0 100.0
850 99.0 90.0 38.0 86.0 48.0 15.0 100.0 100.0 100.0
950 100.0 82.0 29.0 85.0 38.0 8.0 100.0 100.0 100.0
1050 99.0 64.0 14.0 74.0 30.0 4.0 100.0 100.0 100.0
1150 96.0 61.0 16.0 61.0 26.0 3.0 100.0 100.0 98.0
1250 92.0 42.0 14.0 51.0 19.0 4.0 100.0 100.0 97.0
1350 96.0 46.0 8.0 53.0 23.0 4.0 100.0 100.0 98.0
1450 80.0 35.0 11.0 44.0 15.0 8.0 100.0 100.0 95.0
1550 65.0 24.0 9.0 34.0 5.0 3.0 100.0 100.0 94.0
1650 71.0 33.0 8.0 33.0 8.0 0.0 100.0 100.0 89.0
1750 80.0 36.0 11.0 41.0 15.0 8.0 100.0 100.0 95.0
1850 63.0 22.0 9.0 21.0 7.0 4.0 100.0 100.0 93.0
1950 52.0 28.0 11.0 17.0 3.0 2.0 100.0 99.0 90.0
EOD
set terminal pngcairo size 1100,840 font 'DejaVu Sans,10'
set output 'difficulty-before.png'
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
