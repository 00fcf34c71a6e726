[playlist]
numberofentries=3
File1=/music/a.mp3
Title1=A
Length1=1
File3=/music/c.ogg
Length3=x
; comment
[other]
File2=/nope
